/*
 * Builds the options for the portal's OpenFile call and turns its response back into a local path.
 * Both functions work only on their arguments, and any response without a usable local folder
 * reads as none.
 */
#include "platform/linux/PortalFolderChooserPolicy.h"

#include <QDBusArgument>
#include <QFile>
#include <QStringList>
#include <QUrl>

namespace larkspin::PortalFolderChooserPolicy {

QVariantMap openFileOptions(const QString& handleToken, const QString& acceptLabel, const QString& startFolder)
{
    QVariantMap options{
        {QStringLiteral("handle_token"), handleToken},
        {QStringLiteral("modal"), true},
        {QStringLiteral("multiple"), false},
        {QStringLiteral("directory"), true},
    };
    if (!acceptLabel.isEmpty()) {
        options.insert(QStringLiteral("accept_label"), acceptLabel);
    }
    if (!startFolder.isEmpty()) {
        QByteArray folder = QFile::encodeName(startFolder);
        // The portal expects a null-terminated byte string, and QByteArray's own hidden terminator
        // is not part of its size. "/tmp" thus goes out as five bytes.
        folder.append('\0');
        options.insert(QStringLiteral("current_folder"), folder);
    }
    return options;
}

std::optional<QString> folderFromResponse(uint response, const QVariantMap& results)
{
    if (response != 0) {
        return std::nullopt;
    }
    const QVariant value = results.value(QStringLiteral("uris"));
    QStringList uris;
    // The list may still be packed as a D-Bus argument or already be a string list. A missing key
    // takes the second branch and gives an empty list.
    if (value.canConvert<QDBusArgument>()) {
        value.value<QDBusArgument>() >> uris;
    } else {
        uris = value.toStringList();
    }
    if (uris.isEmpty()) {
        return std::nullopt;
    }
    const QUrl url(uris.constFirst());
    if (!url.isValid() || !url.isLocalFile() || url.toLocalFile().isEmpty()) {
        return std::nullopt;
    }
    return url.toLocalFile();
}

} // namespace larkspin::PortalFolderChooserPolicy
