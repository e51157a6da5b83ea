// The folder chooser against a stand-in desktop portal on a private session
// bus: the portal's chooser is asked for one folder and its Response names
// it; without a portal, or with a portal that has no file chooser, the
// app's own dialog asks instead.
#include "platform/linux/PortalFolderChooser.h"
#include "platform/linux/PortalFolderChooserPolicy.h"
#include "platform/linux/PortalHandlePolicy.h"

#include "tests/platform/StandInBusObject.h"
#include "tests/ui/setup/FakeFolderChooser.h"

#include <QCoroTask>
#include <QDBusObjectPath>
#include <QUrl>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::spinUntil;

class PortalFolderChooserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString failed = bus_.start();
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    }

    // The portal's FileChooser object on the stand-in's connection, which
    // owns the portal's name.
    void servePortal()
    {
        portal_ = std::make_unique<test::StandInBusObject>(*bus_.service, QString::fromLatin1(PortalFolderChooser::path),
                                                           QString::fromLatin1(PortalFolderChooser::interface));
        ASSERT_TRUE(portal_->serve());
        ASSERT_TRUE(bus_.service->registerService(QString::fromLatin1(PortalFolderChooser::service)));
    }

    // OpenFile answers with its request object, where the Response follows
    // once the test says what the user did.
    void answerOpenFileWithARequest()
    {
        portal_->methods[QStringLiteral("OpenFile")] = [this](const QDBusMessage& call) {
            asked_ = call;
            const QVariantMap options = qdbus_cast<QVariantMap>(call.arguments().value(2));
            requestPath_ = PortalHandlePolicy::requestPath(call.service(),
                                                                  options.value(QStringLiteral("handle_token")).toString());
            request_ = std::make_unique<test::StandInBusObject>(*bus_.service, requestPath_,
                                                                QString::fromLatin1(PortalFolderChooser::requestInterface));
            return call.createReply(QVariant::fromValue(QDBusObjectPath(requestPath_)));
        };
    }

    std::optional<std::optional<QString>> choose(PortalFolderChooser& chooser)
    {
        std::optional<std::optional<QString>> answer;
        auto task = [&]() -> QCoro::Task<> {
            answer = co_await chooser.chooseFolder({QStringLiteral("Choose a folder of music."),
                                                    QStringLiteral("Use This Folder"), QStringLiteral("/srv/music")});
        }();
        spinUntil([&] { return answer.has_value() || request_ != nullptr; });
        if (request_ && response_) {
            request_->emitSignal(QStringLiteral("Response"), {QVariant::fromValue(response_->first), response_->second});
        }
        spinUntil([&] { return answer.has_value(); });
        return answer;
    }

    test::StandInBus bus_{QStringLiteral("folder-portal")};
    std::unique_ptr<test::StandInBusObject> portal_;
    std::unique_ptr<test::StandInBusObject> request_;
    QString requestPath_;
    QDBusMessage asked_;
    std::optional<std::pair<uint, QVariantMap>> response_;
};

TEST_F(PortalFolderChooserTest, ThePortalsChooserAsksForOneFolderAndItsResponseNamesIt)
{
    servePortal();
    answerOpenFileWithARequest();
    response_.emplace(0u, QVariantMap{{QStringLiteral("uris"),
                                       QStringList{QUrl::fromLocalFile(QStringLiteral("/srv/music/Jazz Á")).toString(
                                           QUrl::FullyEncoded)}}});
    auto* fallback = new test::FakeFolderChooser;
    PortalFolderChooser chooser(*bus_.app, std::unique_ptr<FolderChooser>(fallback));

    const auto answer = choose(chooser);
    ASSERT_TRUE(answer.has_value()) << "no answer";
    EXPECT_EQ(*answer, std::optional<QString>(QStringLiteral("/srv/music/Jazz Á")));
    EXPECT_EQ(fallback->asked, 0);
    ASSERT_EQ(asked_.arguments().size(), 3);
    EXPECT_EQ(asked_.arguments().at(1).toString(), QStringLiteral("Choose a folder of music."));
    const QVariantMap options = qdbus_cast<QVariantMap>(asked_.arguments().at(2));
    EXPECT_EQ(options.value(QStringLiteral("directory")), QVariant(true));
    EXPECT_EQ(options.value(QStringLiteral("multiple")), QVariant(false));
    EXPECT_EQ(options.value(QStringLiteral("accept_label")).toString(), QStringLiteral("Use This Folder"));
    EXPECT_EQ(options.value(QStringLiteral("current_folder")).toByteArray(), QByteArray("/srv/music", 11));
}

// The user cancelling, the chooser ending otherwise, or an answer that names
// no local folder: none, and no second chooser after it.
TEST_F(PortalFolderChooserTest, ACancelOrAnAnswerWithoutALocalFolderGivesNone)
{
    struct Case {
        uint response;
        QStringList uris;
    };
    const Case cases[] = {
        {1, {}},
        {2, {}},
        {0, {}},
        {0, {QStringLiteral("https://example.org/music")}},
    };
    servePortal();
    answerOpenFileWithARequest();
    for (const Case& c : cases) {
        response_.emplace(c.response, QVariantMap{{QStringLiteral("uris"), c.uris}});
        request_.reset();
        auto* fallback = new test::FakeFolderChooser;
        fallback->answer = QStringLiteral("/never");
        PortalFolderChooser chooser(*bus_.app, std::unique_ptr<FolderChooser>(fallback));
        const auto answer = choose(chooser);
        ASSERT_TRUE(answer.has_value()) << "no answer for response " << c.response;
        EXPECT_FALSE(answer->has_value()) << "response " << c.response;
        EXPECT_EQ(fallback->asked, 0);
    }
}

// No portal on the bus, or one whose file chooser is missing (no desktop
// back end offers it): the app's own dialog asks, with the same request.
TEST_F(PortalFolderChooserTest, WithoutAPortalChooserTheAppsOwnDialogAsks)
{
    for (const bool portalWithoutChooser : {false, true}) {
        if (portalWithoutChooser) {
            servePortal(); // OpenFile unscripted: "not here"
        }
        auto* fallback = new test::FakeFolderChooser;
        fallback->answer = QStringLiteral("/home/ada/Music");
        PortalFolderChooser chooser(*bus_.app, std::unique_ptr<FolderChooser>(fallback));
        const auto answer = choose(chooser);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, std::optional<QString>(QStringLiteral("/home/ada/Music")));
        EXPECT_EQ(fallback->asked, 1);
        EXPECT_EQ(fallback->last.acceptLabel, QStringLiteral("Use This Folder"));
        EXPECT_EQ(fallback->last.startFolder, QStringLiteral("/srv/music"));
    }
}

} // namespace
} // namespace larkspin
