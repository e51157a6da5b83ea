/*
 * Checks how the stored custom headers and certificate pins are read back when the keychain item
 * is not what the stores themselves would write. Each case puts raw bytes into a fake keychain,
 * lets a fresh store restore from them and compares what it then holds. The rule for both stores
 * is all or nothing: one bad entry makes the whole item count as empty, yet restoring still
 * reports success.
 */
#include "sources/subsonic/SubsonicHeadersStore.h"
#include "sources/subsonic/SubsonicTrustStore.h"

#include "core/AppConfig.h"
#include "signin/KeychainStore.h"
#include "tests/support/FakeKeychainBackend.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <memory>

namespace larkspin {
namespace {

// The header and pin items as a new run reads them back from the Keychain:
// one item that is not wholly of the stored shape counts as nothing stored,
// never as part of it.
class SubsonicStoredItemsTest : public ::testing::Test {
protected:
    // The backend is set through a static call and outlives a single test, so TearDown takes the
    // fake out again.
    void SetUp() override { KeychainStore::setBackend(fake); }
    void TearDown() override { KeychainStore::setBackend(nullptr); }

    // Goes around the stores' own save, which is the only way to plant an item of the wrong shape.
    // Service and account have to be the ones the store reads, or it would find nothing and the
    // cases that expect an empty result would pass for the wrong reason.
    void putItem(const char* account, const QByteArray& value)
    {
        fake->put(AppConfig::keychainService(), QString::fromLatin1(account), value);
    }

    std::shared_ptr<test::FakeKeychainBackend> fake = std::make_shared<test::FakeKeychainBackend>();
};

TEST_F(SubsonicStoredItemsTest, HeadersAreReadOnlyFromAnArrayOfNameAndValueTexts)
{
    const QList<SubsonicCustomHeader> token{{QStringLiteral("X-Token"), QStringLiteral("abc")}};
    // From "an element that is not an object" on, each item starts with a valid header. A reader
    // that kept the good entries and skipped the bad one would return X-Token and fail the case.
    const struct {
        const char* name;
        QByteArray item;
        QList<SubsonicCustomHeader> headers;
    } cases[] = {
        {"one header", R"([{"name":"X-Token","value":"abc"}])", token},
        {"an extra key is ignored", R"([{"name":"X-Token","value":"abc","note":1}])", token},
        {"no headers", "[]", {}},
        {"not JSON", "X-Token: abc", {}},
        {"an object, not an array", R"({"name":"X-Token","value":"abc"})", {}},
        {"an element that is not an object", R"([{"name":"X-Token","value":"abc"},"X-Other"])", {}},
        {"a null element", R"([{"name":"X-Token","value":"abc"},null])", {}},
        {"a value that is a number", R"([{"name":"X-Token","value":"abc"},{"name":"X-Id","value":7}])", {}},
        {"a null value", R"([{"name":"X-Token","value":"abc"},{"name":"X-Id","value":null}])", {}},
        {"no name", R"([{"name":"X-Token","value":"abc"},{"value":"v"}])", {}},
    };
    for (const auto& c : cases) {
        putItem(SubsonicHeadersStore::account, c.item);
        // A new store for each case, so headers restored from an earlier item cannot show up here.
        SubsonicHeadersStore store;
        // True even for a broken item: it says that the read came to its end, not that something
        // usable was found.
        ASSERT_TRUE(QCoro::waitFor(store.restore())) << c.name;
        EXPECT_EQ(store.load(), c.headers) << c.name;
    }
}

TEST_F(SubsonicStoredItemsTest, PinsAreReadOnlyFromAnObjectOfTexts)
{
    const QMap<QString, QString> pins{{QStringLiteral("music.example.org:443"), QStringLiteral("ab12")},
                                      {QStringLiteral("other.example.org:443"), QStringLiteral("cd34")}};
    // The last three items hold one good pin next to a bad one, so keeping just the good pin would
    // fail them.
    const struct {
        const char* name;
        QByteArray item;
        QMap<QString, QString> pins;
    } cases[] = {
        {"two pins", R"({"music.example.org:443":"ab12","other.example.org:443":"cd34"})", pins},
        {"no pins", "{}", {}},
        {"not JSON", "music.example.org:443=ab12", {}},
        {"an array, not an object", R"(["ab12"])", {}},
        {"a pin that is a number", R"({"music.example.org:443":"ab12","other.example.org:443":12})", {}},
        {"a null pin", R"({"music.example.org:443":"ab12","other.example.org:443":null})", {}},
        {"a pin that is an object", R"({"music.example.org:443":"ab12","other.example.org:443":{}})", {}},
    };
    for (const auto& c : cases) {
        putItem(SubsonicTrustStore::account, c.item);
        SubsonicTrustStore store;
        ASSERT_TRUE(QCoro::waitFor(store.restore())) << c.name;
        EXPECT_EQ(store.loadAll(), c.pins) << c.name;
    }
}

} // namespace
} // namespace larkspin
