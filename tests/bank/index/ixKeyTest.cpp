// Key types: stored forms, byte order and comparison.
#include <cmath>
#include <limits>

#include "bank/index/ixKey.h"
#include "tests/bank/index/ixTestHelpers.h"

using namespace ixtest;

namespace {

using Bytes = std::vector<uint8_t>;

// The stored form ends in a NUL: str("abc") is four bytes, which the length test below relies on.
Bytes str(const std::string& s) { return FileBuilder::stringKey(s); }
// Puts the body's size in front as one byte, not counting that byte itself: counted({1, 2, 3})
// gives 3, 1, 2, 3. A body must stay within 255 bytes, or the count wraps.
Bytes counted(const Bytes& body) {
    Bytes k{uint8_t(body.size())};
    k.insert(k.end(), body.begin(), body.end());
    return k;
}
Bytes i32(int32_t v) { return FileBuilder::intKey(v); }
// Stores the high byte first. The unsigned 16-bit cases use it too: i16(-1) is ff ff, which reads
// as 65535 there.
Bytes i16(int16_t v) {
    Bytes k(2);
    ixPut16(k.data(), v, true);
    return k;
}
// Copies the bits rather than the value, since a cast would turn 1.5f into 1. The bits then take
// the same byte order as an integer key.
Bytes f32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return i32(int32_t(u));
}
// Lays the bits out from the top byte down: i = 0 shifts by 56 and i = 7 by 0, so 2.0 starts with
// 0x40. This matches the true passed as the last argument of ixCompareKeys.
Bytes f64(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    Bytes k(8);
    for (int i = 0; i < 8; ++i) k[size_t(i)] = uint8_t(u >> (56 - 8 * i));
    return k;
}

struct CompareCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    int type;
    Bytes a, b;
    int expected;  // a against b
};

class KeyCompare : public ::testing::TestWithParam<CompareCase> {};

// Compares each pair both ways round, so a type whose order depends on which key comes first fails
// even if one direction is right. The results must be exactly -1, 0 or 1, not just of the right
// sign.
TEST_P(KeyCompare, OrdersAsTheTypeSays) {
    const CompareCase& c = GetParam();
    EXPECT_EQ(ixCompareKeys(c.type, nullptr, c.a.data(), int(c.a.size()), c.b.data(), int(c.b.size()), true),
              c.expected);
    EXPECT_EQ(ixCompareKeys(c.type, nullptr, c.b.data(), int(c.b.size()), c.a.data(), int(c.a.size()), true),
              -c.expected);
}

// A NaN is neither below nor above any number, so a comparison made of two such tests ends at 0.
const float kNan = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Types, KeyCompare,
    ::testing::Values(
        CompareCase{"StringBytes", kIxKeyString, str("abc"), str("abd"), -1},
        CompareCase{"StringPrefix", kIxKeyString, str("ab"), str("abc"), -1},
        CompareCase{"StringHighBytesAboveLetters", kIxKeyString, str("\xe9"), str("A"), 1},
        CompareCase{"NoCaseEqual", kIxKeyStringNoCase, str("apple"), str("APPLE"), 0},
        CompareCase{"NoCaseHighByteBelowLetters", kIxKeyStringNoCase, str("\xe9t"), str("Apple"), -1},
        CompareCase{"NoCaseLongerAbove", kIxKeyStringNoCase, str("abc"), str("AB"), 1},
        CompareCase{"CountedShorterFirst", kIxKeyBytes, counted({1, 2}), counted({1, 2, 0}), -1},
        CompareCase{"CountedUnsigned", kIxKeyBytes, counted({0x80}), counted({0x7f, 0xff}), 1},
        CompareCase{"Counted16", 16, counted({5}), counted({4, 9}), 1},
        CompareCase{"Int32Signed", kIxKeyInt32, i32(-5), i32(3), -1},
        CompareCase{"LongSigned", kIxKeyLong, i32(258), i32(257), 1},
        CompareCase{"Int16Signed", kIxKeyInt16, i16(-1), i16(1), -1},
        CompareCase{"UInt16Unsigned", kIxKeyUInt16, i16(-1), i16(1), 1},
        CompareCase{"FloatOrder", kIxKeyFloat, f32(1.5f), f32(2.5f), -1},
        CompareCase{"FloatUnorderedEqual", kIxKeyFloat, f32(kNan), f32(1.0f), 0},
        CompareCase{"DoubleOrder", kIxKeyDouble, f64(-1e300), f64(2.0), -1},
        CompareCase{"Binary6Unsigned", kIxKeyBinary6, Bytes{0, 1, 0, 0, 0, 0}, Bytes{0, 0, 0xff, 0, 0, 0}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The empty element ends the list, so it must stay last. An element is looked at only when those
// before it are equal, and the descending flag turns round the result of its own element alone.
TEST(KeyCompound, ElementsOrderInTurnAndDescendingElementsInvert) {
    const ixKeyElement list[] = {{kIxKeyLong, false}, {kIxKeyLong, false}, {kIxKeyString, true}, {}};
    // Joins the sub-keys without gaps under a single count byte: two integers and a one-letter
    // string make a body of 4 + 4 + 2 = 10 bytes.
    auto key = [](int32_t a, int32_t b, const char* s) {
        Bytes body = i32(a);
        Bytes second = i32(b), third = str(s);
        body.insert(body.end(), second.begin(), second.end());
        body.insert(body.end(), third.begin(), third.end());
        return counted(body);
    };
    auto cmp = [&](const Bytes& a, const Bytes& b) {
        return ixCompareKeys(kIxKeyCompound, list, a.data(), int(a.size()), b.data(), int(b.size()), true);
    };
    EXPECT_EQ(cmp(key(1, 5, "b"), key(1, 5, "a")), -1);
    // The second integer settles it, 4 below 5. The descending string alone would have said 1.
    EXPECT_EQ(cmp(key(1, 4, "a"), key(1, 5, "b")), -1);
    // The first integer outweighs both later elements, each of which would give -1.
    EXPECT_EQ(cmp(key(2, 0, "z"), key(1, 9, "a")), 1);
    // A key made of the leading sub-keys of another compares equal to it.
    Bytes shorter = counted(i32(1));
    EXPECT_EQ(cmp(shorter, key(1, 5, "b")), 0);
}

// Each integer is reversed within its own bytes, while the count byte and the string stay put.
// Where a sub-key starts depends on the ones before it: the long begins only after the string's
// NUL.
TEST(KeyCompound, SubKeysAreByteSwappedOneByOne) {
    const ixKeyElement list[] = {{kIxKeyInt16, false}, {kIxKeyString, false}, {kIxKeyLong, false}, {}};
    Bytes key{9, 0x01, 0x02, 'a', 0, 0x01, 0x02, 0x03, 0x04};
    ixSwapKey(kIxKeyCompound, list, key.data(), int(key.size()));
    EXPECT_EQ(key, (Bytes{9, 0x02, 0x01, 'a', 0, 0x04, 0x03, 0x02, 0x01}));
}

// The result is the whole stored length, count byte or NUL included, or -1 when the key would run
// past the room given. For the counted key that is 1 + 3 = 4, so a room of 3 is too small.
TEST(KeyLength, StoredLengthsStayInsideTheirRoom) {
    Bytes s = str("abc");
    EXPECT_EQ(ixBoundedKeyLength(kIxKeyString, s.data(), 4), 4);
    EXPECT_EQ(ixBoundedKeyLength(kIxKeyString, s.data(), 3), -1);  // no NUL inside
    Bytes c = counted({1, 2, 3});
    EXPECT_EQ(ixBoundedKeyLength(kIxKeyBytes, c.data(), 4), 4);
    EXPECT_EQ(ixBoundedKeyLength(kIxKeyBytes, c.data(), 3), -1);
    EXPECT_EQ(ixBoundedKeyLength(kIxKeyDouble, c.data(), 7), -1);
    EXPECT_EQ(ixBoundedKeyLength(12, c.data(), 0), 0);  // no stored form
}

using KeyFileTest = IndexTest;

// 258 is 0x0102, so its stored bytes 0, 0, 1, 2 show the order plainly. The six-byte key is stored
// exactly as passed.
TEST_F(KeyFileTest, NumericKeysAreStoredInTheFileOrderAndHandedBackNative) {
    const ixKeyDesc keys[] = {{2, kIxKeyLong, nullptr}, {7, kIxKeyBinary6, nullptr}, {0, 0, nullptr}};
    create(keys);
    int32_t key = 258;
    ASSERT_EQ(ixAdd(&f, 2, &key, 1, "d", 1), kIxOk);
    EXPECT_EQ(key, 258) << "the caller's key buffer holds its native value after the call";
    const uint8_t six[6] = {0, 3, 0, 0, 1, 2};
    ASSERT_EQ(ixAdd(&f, 7, six, 2, nullptr, 0), kIxOk);
    ASSERT_EQ(ixFind(&f, 2, &key, 1, nullptr, 0), kIxOk);
    EXPECT_EQ(key, 258);
    EXPECT_EQ(currentKey(), 258);
    ASSERT_EQ(ixClose(&f), kIxOk);
    // Skips the header block and the first 18 bytes of node 0, which leaves its entries.
    std::string node = bytes().substr(kIxBlockSize + 18);
    EXPECT_EQ(node.substr(7, 4), std::string("\0\0\1\2", 4));
    // The first entry takes 7 bytes before its key, 4 of key and 1 of data, so the second starts
    // at 12 and its key 7 bytes later.
    EXPECT_EQ(node.substr(12 + 7, 6), std::string(reinterpret_cast<const char*>(six), 6));
}

// Each walk sees only the records of its own key number, although all five share one file. Running
// it in both byte orders shows that the order of records doesn't depend on how numbers are stored.
TEST_F(KeyFileTest, RecordsOfEachTypeComeBackInKeyOrder) {
    const ixKeyDesc keys[] = {{1, kIxKeyStringNoCase, nullptr}, {2, kIxKeyInt16, nullptr},
                              {3, kIxKeyUInt16, nullptr},      {4, kIxKeyDouble, nullptr},
                              {5, kIxKeyBytes, nullptr},       {0, 0, nullptr}};
    for (int order : {kIxBigEndian, kIxLittleEndian}) {
        create(keys, order);
        int32_t record = 1;
        for (const char* s : {"pear", "Apple", "\xe9t\xe9", "banana"}) ASSERT_EQ(ixAdd(&f, 1, s, record++, s, 1), kIxOk);
        for (int16_t v : {5, -3, 300, -300}) ASSERT_EQ(ixAdd(&f, 2, &v, record++, nullptr, 0), kIxOk);
        for (int16_t v : {5, -3, 300}) ASSERT_EQ(ixAdd(&f, 3, &v, record++, nullptr, 0), kIxOk);
        for (double v : {2.5, -1.0, 1e10}) ASSERT_EQ(ixAdd(&f, 4, &v, record++, nullptr, 0), kIxOk);
        for (Bytes v : {Bytes{2, 1, 2}, Bytes{1, 9}, Bytes{3, 1, 2, 0}}) ASSERT_EQ(ixAdd(&f, 5, v.data(), record++, nullptr, 0), kIxOk);
        reopen(keys);

        std::vector<std::string> strings;
        for (ixStatus st = ixFirst(&f, 1, nullptr, 0); st == kIxOk; st = ixNext(&f, 1, nullptr, 0))
            strings.emplace_back(reinterpret_cast<const char*>(f.key));
        EXPECT_EQ(strings, (std::vector<std::string>{"\xe9t\xe9", "Apple", "banana", "pear"}));
        std::vector<int> shorts;
        for (ixStatus st = ixFirst(&f, 2, nullptr, 0); st == kIxOk; st = ixNext(&f, 2, nullptr, 0)) {
            int16_t v;
            std::memcpy(&v, f.key, 2);
            shorts.push_back(v);
        }
        EXPECT_EQ(shorts, (std::vector<int>{-300, -3, 5, 300}));
        std::vector<int> unsignedShorts;
        for (ixStatus st = ixFirst(&f, 3, nullptr, 0); st == kIxOk; st = ixNext(&f, 3, nullptr, 0)) {
            uint16_t v;
            std::memcpy(&v, f.key, 2);
            unsignedShorts.push_back(v);
        }
        // The -3 added above comes back as 65536 - 3 = 65533 and so sorts last.
        EXPECT_EQ(unsignedShorts, (std::vector<int>{5, 300, 65533}));
        std::vector<double> doubles;
        for (ixStatus st = ixLast(&f, 4, nullptr, 0); st == kIxOk; st = ixPrevious(&f, 4, nullptr, 0)) {
            double v;
            std::memcpy(&v, f.key, 8);
            doubles.push_back(v);
        }
        EXPECT_EQ(doubles, (std::vector<double>{1e10, 2.5, -1.0}));
        std::vector<int> lengths;
        // The first byte of a counted key is its length, and the three lengths differ, so they are
        // enough to tell the keys apart.
        for (ixStatus st = ixFirst(&f, 5, nullptr, 0); st == kIxOk; st = ixNext(&f, 5, nullptr, 0)) lengths.push_back(f.key[0]);
        EXPECT_EQ(lengths, (std::vector<int>{2, 3, 1}));  // {1,2} < {1,2,0} < {9}
        ASSERT_EQ(ixClose(&f), kIxOk);
        // ixCreate refuses an existing file, so the second byte order needs the path free again.
        qwsys::fileDelete(path);
    }
}

TEST_F(KeyFileTest, CompoundKeysFollowTheDeclaredElements) {
    static const ixKeyElement list[] = {{kIxKeyLong, false}, {kIxKeyString, true}, {}};
    const ixKeyDesc keys[] = {{3, kIxKeyCompound, list}, {0, 0, nullptr}};
    create(keys, kIxBigEndian);
    auto key = [](int32_t a, const char* s) {
        Bytes body(4);
        std::memcpy(body.data(), &a, 4);  // native order, as callers pass keys
        Bytes tail = str(s);
        body.insert(body.end(), tail.begin(), tail.end());
        return counted(body);
    };
    int32_t record = 1;
    for (auto [a, s] : {std::pair{2, "a"}, {1, "a"}, {1, "b"}, {300, "z"}})
        ASSERT_EQ(ixAdd(&f, 3, key(a, s).data(), record++, nullptr, 0), kIxOk);
    std::vector<std::pair<int32_t, std::string>> seen;
    for (ixStatus st = ixFirst(&f, 3, nullptr, 0); st == kIxOk; st = ixNext(&f, 3, nullptr, 0)) {
        int32_t a;
        // The integer follows the count byte, and the string starts after both, at 1 + 4 = 5.
        std::memcpy(&a, f.key + 1, 4);
        seen.emplace_back(a, reinterpret_cast<const char*>(f.key + 5));
    }
    // Under the same integer "b" comes before "a", because the string element is descending.
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, std::string>>{{1, "b"}, {1, "a"}, {2, "a"}, {300, "z"}}));
}

// The first add finds no entry to compare with and succeeds. The second has to compare, and the
// core keeps the number of the key that could not be.
TEST_F(KeyFileTest, KeyTypesWithoutComparisonAreReportedWhenTheCallEnds) {
    const ixKeyDesc keys[] = {{3, 12, nullptr}, {0, 0, nullptr}};
    create(keys);
    ASSERT_EQ(ixAdd(&f, 3, nullptr, 1, "a", 1), kIxOk);
    EXPECT_EQ(ixAdd(&f, 3, nullptr, 2, "b", 1), kIxNoComparison);
    EXPECT_EQ(f.core->noCompareKey, 3);
}

}  // namespace
