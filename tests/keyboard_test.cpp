/*
 * Takes the keyboard queue from empty to full and back, checking that a refused key leaves nothing
 * behind and the order is kept.
 */
#include <gtest/gtest.h>

#include "keyboard.h"

namespace {

TEST(KeyBuffer, AFullBufferDropsTheNewKeyWholeAndNeverLooksEmpty) {
  keyboard::clear();
  // Stops one place short of full, so the two-code key is refused while a plain one still fits.
  for (int i = 0; i < keyboard::kCapacity - 1; ++i) ASSERT_TRUE(keyboard::push_plain('a' + i % 26));
  EXPECT_FALSE(keyboard::push_extended(0x3B)) << "no room for both codes: neither is queued";
  EXPECT_TRUE(keyboard::push_plain('!'));
  EXPECT_FALSE(keyboard::push_plain('?'));
  EXPECT_FALSE(keyboard::empty());
  for (int i = 0; i < keyboard::kCapacity - 1; ++i) ASSERT_EQ(keyboard::pop(), 'a' + i % 26);
  EXPECT_EQ(keyboard::pop(), '!');
  EXPECT_TRUE(keyboard::empty());
  // The ring wraps cleanly after that.
  EXPECT_TRUE(keyboard::push_extended(0x86));
  EXPECT_EQ(keyboard::pop(), 0);
  EXPECT_EQ(keyboard::pop(), 0x86);
  EXPECT_TRUE(keyboard::empty());
}

}  // namespace
