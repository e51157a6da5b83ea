#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

// The measuring helpers' status item: a black square in the tray, shown at
// once. Needs a QApplication.
inline void showBareTrayIcon(QSystemTrayIcon& icon)
{
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::black);
    icon.setIcon(QIcon(pixmap));
    icon.show();
}
