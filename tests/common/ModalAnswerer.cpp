/*
 * Answers modal dialogs for tests from a script set up in advance. A 10 ms timer asks for the
 * active modal widget, marks it so it is answered once, and records its class, title, texts, icon
 * and button labels. The next queued action then takes it, in the order click, choose, cancel and
 * handle added them. When the queue is empty, the dialog is recorded as unexpected and rejected,
 * or closed if it is not a QDialog.
 */
#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QVariant>

namespace {

// The dynamic property that marks a widget as answered, so later polls pass over it while it is
// still visible.
const char kAnsweredProperty[] = "_ovuModalAnswered";

} // namespace

ModalAnswerer::ModalAnswerer(QObject* parent)
    : QObject(parent)
{
    // The poll keeps running while a dialog's exec() runs its own event loop, which still handles
    // timers.
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::Poll);
    timer_.start();
}

QString ModalAnswerer::WithoutMnemonic(QString text)
{
    // Escaped ampersands are kept aside as \x01 while single ones go: "&Save && Quit" becomes
    // "Save & Quit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

void ModalAnswerer::click(const QString& buttonText)
{
    script_.append([buttonText](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        const QList<QAbstractButton*> buttons = box ? box->buttons() : QList<QAbstractButton*>();
        for (QAbstractButton* button : buttons) {
            if (WithoutMnemonic(button->text()) == buttonText) {
                button->click();
                return;
            }
        }
        // Rejecting keeps an unmatched dialog from blocking the test's exec() call.
        qWarning("ModalAnswerer: no button \"%s\"; dialog rejected", qPrintable(buttonText));
        if (auto* d = qobject_cast<QDialog*>(dialog))
            d->reject();
    });
}

void ModalAnswerer::click(QMessageBox::StandardButton standard)
{
    script_.append([standard](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QAbstractButton* button = box ? box->button(standard) : nullptr;
        if (button) {
            button->click();
            return;
        }
        qWarning("ModalAnswerer: no standard button %d; dialog rejected", int(standard));
        if (auto* d = qobject_cast<QDialog*>(dialog))
            d->reject();
    });
}

void ModalAnswerer::choose(const QStringList& paths)
{
    script_.append([paths](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        // A dialog that is not a file dialog, or an empty path list, is rejected.
        if (!files || paths.isEmpty()) {
            if (auto* d = qobject_cast<QDialog*>(dialog))
                d->reject();
            return;
        }
        if (paths.size() == 1) {
            files->selectFile(paths.first());
        } else {
            // Several files of one folder, as the dialog's line edit takes them.
            files->setDirectory(QFileInfo(paths.first()).absolutePath());
            // For /a/x.bin and /a/y.bin, this selects the folder /a and the text "x.bin" "y.bin",
            // each name in quotes.
            QStringList quoted;
            for (const QString& path : paths)
                quoted << QLatin1Char('"') + QFileInfo(path).fileName() + QLatin1Char('"');
            files->selectFile(quoted.join(QLatin1Char(' ')));
        }
        // accept() is protected in QFileDialog; it is still a slot.
        QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
    });
}

void ModalAnswerer::cancel()
{
    script_.append([](QWidget* dialog) {
        if (auto* d = qobject_cast<QDialog*>(dialog))
            d->reject();
    });
}

void ModalAnswerer::handle(Action action)
{
    script_.append(std::move(action));
}

int ModalAnswerer::unexpectedCount() const
{
    int count = 0;
    // Only entries recorded while the script was empty count.
    for (const Seen& s : seen_)
        count += s.expected ? 0 : 1;
    return count;
}

void ModalAnswerer::Poll()
{
    QWidget* dialog = QApplication::activeModalWidget();
    // No modal widget, a hidden one, or one already answered: nothing to do.
    if (!dialog || !dialog->isVisible() || dialog->property(kAnsweredProperty).toBool())
        return;
    // Marked before the action runs, so a poll during the answer does not take the same dialog
    // again.
    dialog->setProperty(kAnsweredProperty, true);
    Answer(dialog);
}

void ModalAnswerer::Answer(QWidget* dialog)
{
    Seen seen;
    seen.className = QString::fromLatin1(dialog->metaObject()->className());
    seen.title = dialog->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        seen.text = box->text();
        seen.informativeText = box->informativeText();
        seen.icon = int(box->icon());
        const QList<QAbstractButton*> buttons = box->buttons();
        for (QAbstractButton* button : buttons)
            seen.buttons << WithoutMnemonic(button->text());
    } else if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
        seen.text = files->nameFilters().join(QStringLiteral(";;"));
    }

    // An empty script means a dialog the test did not expect.
    if (script_.isEmpty()) {
        seen.expected = false;
        seen_.append(seen);
        qWarning("ModalAnswerer: unexpected %s \"%s\" rejected", qPrintable(seen.className),
                 qPrintable(seen.title));
        if (auto* d = qobject_cast<QDialog*>(dialog))
            d->reject();
        else
            dialog->close();
        return;
    }
    seen_.append(seen);
    // Each dialog uses up one action.
    const Action action = script_.takeFirst();
    action(dialog);
}
