/*
 * Fills the key ring to its last place and checks that a key goes in whole or not at all, and that
 * keys come out in order.
 */
#include <gtest/gtest.h>

#include "key_buffer.h"

namespace {

TEST(KeyBuffer, AFullBufferDropsTheNewKeyWholeAndNeverLooksEmpty) {
  key_buffer::clear();
  for (int i = 0; i < key_buffer::kCapacity - 1; ++i) ASSERT_TRUE(key_buffer::push_plain('a' + i % 26));
  // An extended key takes two places, a 0 and then its code, and only one is left.
  EXPECT_FALSE(key_buffer::push_extended(0x3B)) << "no room for both codes: neither is queued";
  EXPECT_TRUE(key_buffer::push_plain('!'));
  EXPECT_FALSE(key_buffer::push_plain('?'));
  EXPECT_FALSE(key_buffer::empty());
  for (int i = 0; i < key_buffer::kCapacity - 1; ++i) ASSERT_EQ(key_buffer::pop(), 'a' + i % 26);
  EXPECT_EQ(key_buffer::pop(), '!');
  EXPECT_TRUE(key_buffer::empty());
  // The ring wraps cleanly after that.
  EXPECT_TRUE(key_buffer::push_extended(0x86));
  EXPECT_EQ(key_buffer::pop(), 0);
  EXPECT_EQ(key_buffer::pop(), 0x86);
  EXPECT_TRUE(key_buffer::empty());
}

}  // namespace
