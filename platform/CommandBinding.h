#pragma once

// For layers that build windows of their own with Qt: the one way to bind a widget's signal or a key
// to a command, so that it runs through DispatchCommand like every other command.

#include "Dispatch.h"

#include <QKeySequence>
#include <QObject>
#include <QShortcut>
#include <QWidget>

#include <functional>

// Runs command through the dispatch whenever sender emits signal, while context lives.
template <class Sender, class Signal>
QMetaObject::Connection ConnectCommand(Sender* sender, Signal signal, QObject* context,
                                       std::function<void()> command) {
    return QObject::connect(sender, signal, context,
                            [command = std::move(command)] { DispatchCommand(command); });
}

// Runs command through the dispatch when keys are pressed anywhere in window.
inline QShortcut* AddCommandKeys(QWidget* window, const QKeySequence& keys, std::function<void()> command) {
    auto* shortcut = new QShortcut(keys, window);
    shortcut->setContext(Qt::WindowShortcut);
    ConnectCommand(shortcut, &QShortcut::activated, shortcut, std::move(command));
    return shortcut;
}
