#include "sources/localfiles/LocalFolderReference.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

// A stored reference is read back by kind: a path of another kind is no
// path (refused), an identity of another kind is no identity (the folder is
// stale), never a number or a null read as text.
TEST(LocalFolderReferenceTest, ResolvesOnlyATextPathAndATextIdentity)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir::cleanPath(dir.path());
    const std::optional<QByteArray> made = LocalFolderReference::make(folder);
    ASSERT_TRUE(made);
    const QString text = QString::fromUtf8(*made);
    const auto replaced = [&](const char* key, const QString& value) {
        QString out = text;
        const QRegularExpression member(QStringLiteral("\"%1\":\"[^\"]*\"").arg(QLatin1String(key)));
        return out.replace(member, QStringLiteral("\"%1\":%2").arg(QLatin1String(key), value)).toUtf8();
    };
    const struct {
        const char* name;
        QByteArray data;
        std::optional<bool> stale; // none: refused
    } cases[] = {
        {"as made", *made, false},
        {"not JSON", folder.toUtf8(), std::nullopt},
        {"an array", "[\"" + folder.toUtf8() + "\"]", std::nullopt},
        {"a path that is a number", replaced("path", QStringLiteral("7")), std::nullopt},
        {"a path that is null", replaced("path", QStringLiteral("null")), std::nullopt},
        {"a relative path", replaced("path", QStringLiteral("\"music\"")), std::nullopt},
        {"a device that is a number", replaced("device", QStringLiteral("1")), true},
        {"an inode that is null", replaced("inode", QStringLiteral("null")), true},
        {"an inode that is not a number", replaced("inode", QStringLiteral("\"x\"")), true},
    };
    for (const auto& c : cases) {
        const std::optional<LocalFolderReference::Resolved> resolved = LocalFolderReference::resolve(c.data);
        ASSERT_EQ(resolved.has_value(), c.stale.has_value()) << c.name << ": " << c.data.toStdString();
        if (resolved) {
            EXPECT_EQ(resolved->path, folder) << c.name;
            EXPECT_EQ(resolved->stale, *c.stale) << c.name;
        }
    }
}

} // namespace
} // namespace larkspin
