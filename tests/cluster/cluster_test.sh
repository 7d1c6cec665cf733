#!/usr/bin/env bash
# The batch tools on a real Slurm cluster of one node, started in a private temporary folder
# (its own munge key and socket, free ports, no accounting) and stopped by its processes' ids:
# movies and a print in pieces through cardiolux-slurm, checked against one machine's run.
# Prints "ok - ..." / "not ok - ..." lines; exits 77 (skipped) where no cluster can start.
set -uo pipefail
build=$(cd "${1:?usage: cluster_test.sh BUILD_DIR}" && pwd)
export CARDIOLUX_BIN=$build

skip() {
  echo "skip: $*"
  exit 77
}
for tool in munged mungekey slurmctld slurmd sbatch scontrol sinfo squeue scancel ffprobe ffmpeg compare python3; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (bash scripts/deps.sh --test installs it)"
done

unset SLURM_CONF
dir=$(mktemp -d)
pids=()
failures=0
stop_cluster() {
  if [[ -n "${SLURM_CONF:-}" ]]; then  # only ever our own cluster's jobs
    squeue -h -o %i 2>/dev/null | xargs -r scancel 2>/dev/null
    for ((i = 0; i < 50; i++)); do
      [[ -z "$(squeue -h -o %i 2>/dev/null)" ]] && break
      sleep 0.1
    done
  fi
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do
    for ((i = 0; i < 50; i++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  # Finished job steps can linger a moment after slurmd.
  for ((i = 0; i < 20; i++)); do rm -rf "$dir" 2>/dev/null && break; sleep 0.1; done
}
trap stop_cluster EXIT

check() {  # check NAME COMMAND...
  local name=$1
  shift
  if "$@"; then echo "ok - $name"; else echo "not ok - $name"; failures=$((failures + 1)); fi
}

# The cluster.
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
node=$(hostname -s)
user=$(id -un)
mkdir -p "$dir/munge" "$dir/state" "$dir/spool/$node" "$dir/work"
chmod 755 "$dir" "$dir/munge"
mungekey -c -k "$dir/munge/munge.key" 2>/dev/null || dd if=/dev/urandom of="$dir/munge/munge.key" bs=1024 count=1 2>/dev/null
chmod 400 "$dir/munge/munge.key"
munged -F -f --socket="$dir/munge/munge.socket" --key-file="$dir/munge/munge.key" \
  --pid-file="$dir/munge/munged.pid" --log-file="$dir/munge/munged.log" --seed-file="$dir/munge/munge.seed" \
  >/dev/null 2>&1 &
pids+=($!)
export SLURM_CONF=$dir/slurm.conf
cat >"$SLURM_CONF" <<CONF
ClusterName=cardiolux$$
SlurmctldHost=$node
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/munge.socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool/%n
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
MailProg=/bin/true
SlurmdParameters=config_overrides
ReturnToService=2
MinJobAge=3600
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc) RealMemory=4096 State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
for ((i = 0; i < 50; i++)); do
  [[ -S "$dir/munge/munge.socket" ]] && break
  sleep 0.1
done
slurmctld -D -i >/dev/null 2>&1 &
pids+=($!)
slurmd -D -N "$node" >/dev/null 2>&1 &
pids+=($!)
for ((i = 0; i < 200; i++)); do
  [[ "$(sinfo -h -o %t 2>/dev/null)" == idle ]] && break
  sleep 0.1
done
if [[ "$(sinfo -h -o %t 2>/dev/null)" != idle ]]; then
  tail -3 "$dir/slurmctld.log" "$dir/slurmd.log" "$dir/munge/munged.log" 2>/dev/null
  skip "a one-node Slurm cluster does not start on this machine"
fi
echo "# a one-node Slurm cluster on $node with $(nproc) CPUs"

# The views: FROM and TO, and TO in FROM's colours, as the movie's last frame shows it.
cd "$dir/work"
waves=$'a1=10\r\np1=2\r\na2=40\r\np2=3\r\na3=63\r\np3=5\r\n'
printf 'MANDELBROT\r\nx1=-2.5\r\ny1=-1.2\r\nx2=0.7\r\ny2=1.2\r\n%slm=64\r\n' "$waves" >from.fra
printf 'MANDELBROT\r\nx1=-0.75\r\ny1=0.05\r\nx2=-0.7\r\ny2=0.0875\r\na1=50\r\np1=1\r\na2=5\r\np2=4\r\na3=20\r\np3=0\r\nlm=300\r\n' >to.fra
printf 'MANDELBROT\r\nx1=-0.75\r\ny1=0.05\r\nx2=-0.7\r\ny2=0.0875\r\n%slm=300\r\n' "$waves" >to-in-from-colours.fra
printf 'MANDELBROT\r\nx1=-1.8\r\ny1=-0.2\r\nx2=0.5\r\ny2=1.2\r\n%slm=400\r\n' "$waves" >print.fra
slurm="$build/cardiolux-slurm"
size=160x120

# Everything submitted at once; each waits for its own join.
"$slurm" --wait movie 4 zoom.mp4 -- from.fra to.fra --frames 96 --size $size >mp4.out 2>&1 &
mp4=$!
"$slurm" --wait movie 4 zoom.ts -- from.fra to.fra --frames 96 --size $size >ts.out 2>&1 &
ts=$!
"$slurm" --wait print 3 print.png -- print.fra --size 64x1100 >print.out 2>&1 &
print=$!
# Piece 2 cannot be written (a folder stands in its place): the join is cancelled.
mkdir -p failing.png.pieces/piece-2.piece
"$slurm" --wait print 3 failing.png -- print.fra --size 64x1100 >failing.out 2>&1 &
failing=$!
"$build/cardiolux-render" print.fra --size 64x1100 -o print-one-machine.png
"$build/cardiolux-render" from.fra --size $size -o first-want.png
"$build/cardiolux-render" to-in-from-colours.fra --size $size -o last-want.png

# frames_of MOVIE: the decoded frame count; timestamps_even MOVIE: packets 1/30 s apart.
frames_of() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1" | grep . | head -1; }
timestamps_even() {
  ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 "$1" | grep . |
    awk '{ t[NR] = $1 } END { if (NR != 96) exit 1; for (i = 2; i <= NR; i++) { d = t[i] - t[i - 1] - 1 / 30; if (d > 1e-4 || d < -1e-4) exit 1 } }'
}
# Two PNGs that show the same picture, however each was compressed.
same_picture() { [[ "$("$build/cardiolux_png_rows" "$1" | cut -d: -f2-)" == "$("$build/cardiolux_png_rows" "$2" | cut -d: -f2-)" ]]; }
decodes_quietly() { [[ -z "$(ffmpeg -nostdin -v warning -i "$1" -f null - 2>&1)" ]]; }
# looks_like MOVIE FRAME PNG: the decoded frame is the picture, but for the encoding's loss
# (about 28 dB at this size; the frame next to it scores below 20).
looks_like() {
  ffmpeg -nostdin -v error -y -i "$1" -vf "select=eq(n\\,$2)" -frames:v 1 "$1-$2.png" || return 1
  local psnr
  psnr=$(compare -metric PSNR "$1-$2.png" "$3" null: 2>&1 | cut -d' ' -f1)
  awk -v p="$psnr" 'BEGIN { exit !(p + 0 > 24) }'
}

for movie in mp4 ts; do
  pid=${!movie}
  check "the $movie movie's join ended well" wait "$pid"
  out=zoom.$movie
  check "the $movie movie has 96 frames" test "$(frames_of $out)" = 96
  check "the $movie movie's timestamps are 1/30 s apart" timestamps_even $out
  check "the $movie movie decodes without a warning" decodes_quietly $out
  check "the $movie movie's first frame is FROM's picture" looks_like $out 0 first-want.png
  check "the $movie movie's last frame is TO's picture" looks_like $out 95 last-want.png
  check "the $movie movie's pieces are gone" test ! -e $out.pieces
  check "the last line is the join's id" grep -Eq '^[0-9]+$' <(tail -1 $movie.out)
done
check "the print's join ended well" wait $print
check "the print is the one-machine print" same_picture print.png print-one-machine.png
check "the print's pieces are gone" test ! -e print.png.pieces

# The failed piece leaves the join cancelled, the print unwritten and the pieces in place.
wait $failing && failing_status=0 || failing_status=$?
check "a failed piece makes the wait fail" test "$failing_status" -ne 0
check "a failed piece leaves no print" test ! -e failing.png
check "a failed piece leaves the join cancelled" grep -q CANCELLED failing.out
# Piece 2 drawn again alone, then the join.
rmdir failing.png.pieces/piece-2.piece
again=$(sbatch --parsable --array=2 failing.png.pieces/piece.sh)
join=$(sbatch --parsable --dependency="afterok:${again%%;*}" --kill-on-invalid-dep=yes failing.png.pieces/join.sh)
for ((i = 0; i < 600; i++)); do
  state=$(scontrol -o show job "${join%%;*}" | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p')
  [[ "$state" == PENDING || "$state" == RUNNING || "$state" == COMPLETING ]] || break
  sleep 0.2
done
check "a piece drawn again alone completes the join" test "$state" = COMPLETED
check "that print is the one-machine print" same_picture failing.png print-one-machine.png

[[ $failures -eq 0 ]]
