#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

// Answers the modal dialogs that the code under test opens: message boxes,
// file dialogs and any other QDialog run with exec(). Every dialog that
// appears is recorded (class, title, text, buttons) and answered with the next
// scripted answer, in order. A dialog for which no answer is scripted is
// recorded as unexpected and rejected, so that a test never hangs on it.
//
//     ModalAnswerer answerer;
//     answerer.click(QMessageBox::No);
//     window.close();
//     QCOMPARE(answerer.seen().value(0).text, QStringLiteral("..."));
class ModalAnswerer : public QObject
{
    Q_OBJECT

public:
    struct Seen
    {
        QString className;
        QString title;
        QString text;        // message box text; file dialog name filters, ";;"-joined
        QString informativeText; // message box informative text
        int icon = 0;        // message box icon (QMessageBox::Icon)
        QStringList buttons; // message box button texts without mnemonics, in box order
        bool expected = true;
    };

    using Action = std::function<void(QWidget* dialog)>;

    explicit ModalAnswerer(QObject* parent = nullptr);

    // Message boxes: clicks the button with this text (mnemonics ignored) or
    // this standard button.
    void click(const QString& buttonText);
    void click(QMessageBox::StandardButton button);
    // File dialogs: selects these files (or one folder) and accepts.
    void choose(const QStringList& paths);
    // Any dialog: rejects it.
    void cancel();
    // Any dialog: leaves it to the action, which may also leave it open for
    // the code under test to close.
    void handle(Action action);
    // Forgets the answers no dialog has taken yet (for a dialog that may or
    // may not open).
    void dropUnused() { script_.clear(); }

    const QList<Seen>& seen() const { return seen_; }
    // "title|text" of every dialog seen, in order.
    QStringList titlesAndTexts() const
    {
        QStringList out;
        for (const Seen& s : seen_)
            out << s.title + QLatin1Char('|') + s.text;
        return out;
    }
    int unexpectedCount() const;

    static QString WithoutMnemonic(QString text);

private:
    void Poll();
    void Answer(QWidget* dialog);

    QTimer timer_;
    QList<Action> script_;
    QList<Seen> seen_;
};
