#include "playback/GstItemPipeline.h"
#include "tests/sources/localfiles/LocalFilesFixtures.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/OfflineNetwork.h"
#include "tests/support/RealTimeWait.h"

#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

namespace larkspin {
namespace {

// A stream from this machine's relay plays whatever proxy the environment
// names: a desktop with http_proxy set and no exceptions must still play it.
class StreamUnderAProxy : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "no_proxy", "NO_PROXY"}) {
            saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            qunsetenv(name);
        }
        qputenv("http_proxy", QByteArray("http://127.0.0.1:") + QByteArray::number(test::refusingProxyPort()));
    }

    void TearDown() override
    {
        for (const auto& [name, value] : saved_) {
            if (value) {
                qputenv(name, *value);
            } else {
                qunsetenv(name);
            }
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

TEST_F(StreamUnderAProxy, ALoopbackStreamIsFetchedDirectly)
{
    test::LoopbackHttpServer relay;
    relay.on(QStringLiteral("/stream.wav"),
             test::LoopbackHttpServer::Reply{.headers = {{"Content-Type", "audio/x-wav"}}, .body = test::wavBytes(0.5)});
    GstItemPipeline pipeline(relay.url(QStringLiteral("/stream.wav")).toEncoded(), 1.0, 1.0);
    std::optional<bool> ready;
    QObject::connect(&pipeline, &GstItemPipeline::ready, [&] { ready = true; });
    QObject::connect(&pipeline, &GstItemPipeline::failed, [&] { ready = false; });
    ASSERT_TRUE(pipeline.isValid());
    ASSERT_TRUE(test::waitUntil([&] { return ready.has_value(); }, test::kPeerBudgetMs));
    EXPECT_TRUE(*ready);
    EXPECT_FALSE(relay.requestsTo(QStringLiteral("/stream.wav")).isEmpty());
}

// A seek is where the item is from the moment it is asked for: the store
// reads the position right after a seek (a restored song opened where it
// stood) and shows it, while GStreamer is still flushing.
TEST(GstItemPipelineSeek, ThePositionIsTheTargetFromTheSeekOn)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("song.wav"));
    test::writeWav(file, 10);
    GstItemPipeline pipeline(QUrl::fromLocalFile(file).toEncoded(), 1.0, 1.0);
    bool ready = false;
    QObject::connect(&pipeline, &GstItemPipeline::ready, [&] { ready = true; });
    ASSERT_TRUE(pipeline.isValid());
    ASSERT_TRUE(test::waitUntil([&] { return ready; }, test::kPeerBudgetMs));
    pipeline.seek(6);
    const std::optional<double> atOnce = pipeline.position();
    ASSERT_TRUE(atOnce);
    EXPECT_NEAR(*atOnce, 6, 0.05);
    // Once the seek has settled the pipeline's own position takes over.
    ASSERT_TRUE(test::waitUntil([&] { return pipeline.position() && *pipeline.position() >= 6; }, test::kPeerBudgetMs));
}

} // namespace
} // namespace larkspin
