// Features of the set found in high precision: minibrots by their nuclei (c whose orbit comes
// back to 0, z_p(c) = 0) and Misiurewicz points (c whose orbit lands on a cycle, z_(k+p)(c) =
// z_k(c)), by the period of a box and Newton's method in MPFR.
#pragma once

#include "big_float.h"
#include "deep_view.h"

namespace deep {

struct Point {
  BigFloat x, y;
};

// The lowest period p, from `from` up to `most`, for which the image of the box under z_p (the
// polygon of its four corners' orbits) surrounds 0: where a nucleus of that period is likely
// inside. 0 when there is none up to `most` (or the corners' orbits escape first).
int box_period(const View& box, int from, int most);

// The nucleus of period `period` that Newton's method reaches from `start`, in `bits`; false
// when it does not converge or a step leaves `within`.
bool nucleus(int period, const Point& start, const View& within, long bits, Point& found);
// Whether the orbit of c comes back to 0 at step `period` (to the last bits of its precision)
// and at no step before.
bool is_nucleus(const Point& c, int period);
// The size of the minibrot of that nucleus: about its distance from the nucleus to its cusp
// (the estimate 1 / (beta lambda^2) over the period), at c's bits.
BigFloat minibrot_size(const Point& c, int period);

// A minibrot found: its nucleus (exact to far below the pixels of a view framing it), its
// period and its size.
struct Minibrot {
  Point nucleus;
  int period = 0;
  BigFloat size;
};

// The iteration limit that shows a minibrot's outline, per step of its period.
constexpr int kOutlineStepsPerPeriod = 32;

// How a search for a minibrot ended: found; no period of the box up to the bound; no nucleus of
// the period asked for; a nucleus that does not hold at the bits its size needs.
enum class MinibrotSearch { found, no_period, no_nucleus, not_finer };

// The minibrot whose nucleus Newton's method reaches from `start` at `bits`, every step within
// `within`: of `period`, or where that is 0 of the lowest period of `box` up to `most_period`
// (the box's next period tried where Newton's method finds none); its nucleus then found again
// at the bits its size needs.
MinibrotSearch find_minibrot(const View& box, const Point& start, const View& within, long bits, int period,
                             int most_period, Minibrot& found);

// A view's centre, at `bits`.
Point centre(const View& v, long bits);

// The view `width` wide at 4:3 about `c`, at the bits a 640 x 480 picture of it needs;
// a minibrot's frame is three times its size wide.
View framing(const Point& c, const BigFloat& width);
View framing(const Minibrot& m);

// The Misiurewicz point of preperiod k and period p that Newton's method reaches from `start`
// (the roots of lower preperiods divided out), in `bits`; false as nucleus() is.
bool misiurewicz(int preperiod, int period, const Point& start, const View& within, long bits, Point& found);
// Whether the orbit of c lands on a cycle of period p at step k, and not before nor on a
// shorter cycle.
bool is_misiurewicz(const Point& c, int preperiod, int period);

}  // namespace deep
