// The moment both sides of the start-up benchmark stop at: the first window
// to paint has drawn its whole first pass.  The process then writes what it
// showed (the window's size and its menus, one line each: item count and
// title) to standard output and ends at once, without tearing anything down.
// A side whose menus make their items when first opened is asked to open
// each menu before it counts (an untimed run: the opening is not free).
#pragma once

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPoint>
#include <QWidget>

#include <cstdio>

#include <unistd.h>

class BenchFirstPaintExit : public QObject {
public:
    explicit BenchFirstPaintExit(bool openMenus) : openMenus_(openMenus) {}
    bool eventFilter(QObject* object, QEvent* event) override {
        if (window_ == nullptr && event->type() == QEvent::Paint && object->isWidgetType()) {
            window_ = static_cast<QWidget*>(object)->window();
            // Queued: the rest of the pass paints and is flushed first.
            QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void finish() {
        std::printf("%d %d\n", window_->width(), window_->height());
        if (const QMenuBar* bar = window_->findChild<QMenuBar*>()) {
            for (QAction* a : bar->actions()) {
                QMenu* menu = a->menu();
                if (menu == nullptr) continue;
                if (openMenus_) {
                    menu->popup(QPoint(0, 0));
                    menu->hide();
                }
                std::printf("%d %s\n", int(menu->actions().size()), qPrintable(a->text()));
            }
        }
        std::fflush(stdout);
        _exit(0);
    }

    QWidget* window_ = nullptr;
    bool openMenus_ = false;
};

// Call once the application object exists, before anything is shown.
inline void benchExitAfterFirstPaint(bool openMenus = false) {
    qApp->installEventFilter(new BenchFirstPaintExit(openMenus));
}
