// Template part of the window test helpers.
#pragma once

#include <QApplication>
#include <QTimer>

namespace tarvelo::gui::test {

// Polls every 50 ms, even inside a modal dialog's own event loop while the caller is blocked, and
// acts once on the first T or gives up at the 201st miss, after about 10 s.
template <typename T>
void OnNextDialog(std::function<void(T*)> act) {
    auto* timer = new QTimer();
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        if (T* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        } else if (++*tries > 200) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(50);
}

}  // namespace tarvelo::gui::test
