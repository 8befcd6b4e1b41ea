// PrefsStore over both backends: types, defaults, type changes, key removal, refused values.
#include "platform/prefs/PrefsStore.h"

#include "PrefsTestSupport.h"
#include "host/desktop/SqlitePrefs.h"
#include "platform/log/Log.h"
#include "platform/prefs/MemoryPrefs.h"
#include "platform/prefs/ReadOnlyPrefs.h"
#include "support/TempFolder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace quill;

namespace {

// Runs one set of preference checks against an in-memory store and an SQLite file, then checks the
// null and frozen stores separately. Calls go through the static PrefsStore, whose backend is
// state shared by the whole process, so each test installs a backend before its first call. The
// parameterised tests take theirs from the fixture, which builds it from the Kind parameter; the
// last two tests install their own. Expectations hold for both backends alike, so a difference in
// behaviour between them shows as a failure under one parameter.
enum class Kind { Memory, Sqlite };

class PrefsStoreOn : public testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        if (GetParam() == Kind::Memory) {
            PrefsStore::Use(std::make_unique<MemoryPrefs>());
        } else {
            // googletest makes a new fixture for each test, so every SQLite run gets its own _dir
            // and starts without keys from an earlier one.
            PrefsStore::Use(std::make_unique<SqlitePrefs>(_dir / "prefs.sqlite3"));
        }
    }
    // Runs before the fixture's members are destroyed, so the SQLite backend is swapped out while
    // _dir still exists.
    void TearDown() override { PrefsStore::Use(nullptr); }

    quilltest::TempFolder _dir;
};

TEST_P(PrefsStoreOn, AbsentKeysReadAsTheDefault)
{
    EXPECT_FALSE(PrefsStore::HasKey("sound_0_1"));
    EXPECT_EQ(PrefsStore::GetInt("sound_0_1"), 0);
    EXPECT_EQ(PrefsStore::GetInt("SoundEnabled", 1), 1);
    EXPECT_EQ(PrefsStore::GetFloat("soundvolume"), 0.0f);
    EXPECT_EQ(PrefsStore::GetFloat("soundvolume", 1.0f), 1.0f);
    EXPECT_EQ(PrefsStore::GetString("name"), "");
    EXPECT_EQ(PrefsStore::GetString("name", "none"), "none");
}

TEST_P(PrefsStoreOn, EachTypeKeepsItsExactValue)
{
    // The explicit length keeps the bytes after the embedded NUL: 20 before it, the NUL itself, 8
    // up to the last space and 4 of UTF-8 make 33. Without it the string would end at 20.
    const std::string text("line\nwith \"quotes\", \0nul and \xD0\xA0\xD1\x83", 33);
    ASSERT_TRUE(PrefsStore::SetInt("min", std::numeric_limits<std::int32_t>::min()));
    ASSERT_TRUE(PrefsStore::SetInt("max", std::numeric_limits<std::int32_t>::max()));
    ASSERT_TRUE(PrefsStore::SetFloat("volume", 0.1f));
    ASSERT_TRUE(PrefsStore::SetFloat("tiny", std::numeric_limits<float>::denorm_min()));
    // A float without a fraction is the one a backend could hand back as an integer; it must still
    // read as a float.
    ASSERT_TRUE(PrefsStore::SetFloat("whole", 2.0f));
    ASSERT_TRUE(PrefsStore::SetString("text", text));
    ASSERT_TRUE(PrefsStore::SetString("", "empty key"));

    EXPECT_EQ(PrefsStore::GetInt("min", 5), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(PrefsStore::GetInt("max"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(PrefsStore::GetFloat("volume"), 0.1f);
    EXPECT_EQ(PrefsStore::GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(PrefsStore::GetFloat("whole"), 2.0f);
    EXPECT_EQ(PrefsStore::GetString("text"), text);
    EXPECT_EQ(PrefsStore::GetString(""), "empty key");
}

TEST_P(PrefsStoreOn, AGetOfAnotherTypeReadsTheDefaultAndASetReplacesTheType)
{
    ASSERT_TRUE(PrefsStore::SetInt("k", 7));
    // The default differs from the stored 7, so a converted value would show as 7.0 instead of
    // 1.5.
    EXPECT_EQ(PrefsStore::GetFloat("k", 1.5f), 1.5f);
    EXPECT_EQ(PrefsStore::GetString("k", "d"), "d");
    EXPECT_TRUE(PrefsStore::HasKey("k"));

    ASSERT_TRUE(PrefsStore::SetFloat("k", 2.0f));
    EXPECT_EQ(PrefsStore::GetInt("k", -1), -1);
    EXPECT_EQ(PrefsStore::GetFloat("k"), 2.0f);

    ASSERT_TRUE(PrefsStore::SetString("k", "7"));
    // The text "7" is not parsed into a number either.
    EXPECT_EQ(PrefsStore::GetInt("k", -1), -1);
    EXPECT_EQ(PrefsStore::GetString("k"), "7");

    ASSERT_TRUE(PrefsStore::SetInt("k", 8));
    EXPECT_EQ(PrefsStore::GetInt("k"), 8);
    // Four sets under three types leave one entry: a set replaces the key's value whatever its
    // type was.
    EXPECT_EQ(PrefsStore::Backend().Entries().size(), 1u);
}

TEST_P(PrefsStoreOn, DeleteKeyAndDeleteAllRemoveOnlyWhatTheySay)
{
    PrefsStore::SetInt("sound_3_1", 1);
    PrefsStore::SetInt("sound_3_2", 1);
    PrefsStore::SetString("PrivacyPolicyAccepted", "x");

    EXPECT_TRUE(PrefsStore::DeleteKey("sound_3_1"));
    EXPECT_FALSE(PrefsStore::HasKey("sound_3_1"));
    EXPECT_EQ(PrefsStore::GetInt("sound_3_1", 9), 9);
    EXPECT_TRUE(PrefsStore::HasKey("sound_3_2"));
    // True means the key is absent afterwards, not that something was removed.
    EXPECT_TRUE(PrefsStore::DeleteKey("sound_3_1")); // already gone
    EXPECT_TRUE(PrefsStore::DeleteKey("never"));

    EXPECT_TRUE(PrefsStore::DeleteAll());
    EXPECT_FALSE(PrefsStore::HasKey("sound_3_2"));
    EXPECT_FALSE(PrefsStore::HasKey("PrivacyPolicyAccepted"));
    EXPECT_TRUE(PrefsStore::Backend().Entries().empty());
    EXPECT_TRUE(PrefsStore::DeleteAll());

    ASSERT_TRUE(PrefsStore::SetInt("sound_3_2", 1)); // usable after DeleteAll
    EXPECT_EQ(PrefsStore::GetInt("sound_3_2"), 1);
}

TEST_P(PrefsStoreOn, NonFiniteFloatsAreRefusedAndTheOldValueStays)
{
    ASSERT_TRUE(PrefsStore::SetFloat("soundvolume", 0.5f));
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
             -std::numeric_limits<float>::infinity() }) {
        // A new capture for each value, so the count below covers just the two refusals of this
        // pass.
        LogCapture log;
        EXPECT_FALSE(PrefsStore::SetFloat("soundvolume", bad));
        EXPECT_FALSE(PrefsStore::SetFloat("fresh", bad));
        ASSERT_EQ(log.Errors().size(), 2u);
        EXPECT_NE(log.Errors()[0].find("Prefs: refused to store \"soundvolume\""), std::string::npos)
            << log.Errors()[0];
        EXPECT_EQ(PrefsStore::GetFloat("soundvolume"), 0.5f);
        EXPECT_FALSE(PrefsStore::HasKey("fresh"));
    }
}

TEST_P(PrefsStoreOn, EntriesComeSortedByKey)
{
    PrefsStore::SetInt("b", 1);
    PrefsStore::SetFloat("a", 1.0f);
    PrefsStore::SetString("c", "x");
    // Upper case tells byte order from alphabetical order: 'B' is 0x42 and 'a' is 0x61, so "B"
    // comes first.
    PrefsStore::SetInt("B", 2);
    std::vector<std::string> keys;
    for (const auto& [key, value] : PrefsStore::Backend().Entries())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string> { "B", "a", "b", "c" }));
}

INSTANTIATE_TEST_SUITE_P(Backends, PrefsStoreOn, testing::Values(Kind::Memory, Kind::Sqlite),
    [](const testing::TestParamInfo<Kind>& instance) { return instance.param == Kind::Memory ? "Memory" : "Sqlite"; });

TEST(PrefsStore, StartsInMemoryAndUseOfNullGivesAFreshEmptyStore)
{
    PrefsStore::Use(nullptr);
    EXPECT_NE(dynamic_cast<MemoryPrefs*>(&PrefsStore::Backend()), nullptr);
    PrefsStore::SetInt("a", 1);
    PrefsStore::Use(nullptr);
    EXPECT_FALSE(PrefsStore::HasKey("a"));
}

TEST(PrefsStore, AFrozenStoreKeepsItsValuesAndRefusesEveryChangeWithALine)
{
    PrefsStore::Use(nullptr);
    PrefsStore::SetInt("item3", 0);
    PrefsStore::SetString("name", "x");
    // Freezes the store as it stands, so the values must be set before this call.
    ReadOnlyPrefs::FreezeCurrent();
    LogCapture log;
    EXPECT_FALSE(PrefsStore::SetInt("item3", 1));
    EXPECT_FALSE(PrefsStore::SetInt("fresh", 1));
    EXPECT_FALSE(PrefsStore::DeleteKey("name"));
    EXPECT_FALSE(PrefsStore::DeleteAll());
    EXPECT_EQ(log.Errors().size(), 4u);
    // The stored 0 differs from the default -1, which proves the entry survived both the set and
    // DeleteAll.
    EXPECT_EQ(PrefsStore::GetInt("item3", -1), 0);
    EXPECT_EQ(PrefsStore::GetString("name"), "x");
    EXPECT_FALSE(PrefsStore::HasKey("fresh"));
    // Replaces the frozen backend, which would otherwise refuse writes in whatever test runs next
    // in this process.
    PrefsStore::Use(nullptr);
}

} // namespace
