/*
 * Puts messages, questions and choices to the user through Qt's ready-made dialogs, each of which
 * blocks the caller until it is closed. Where boxesAllowed is asked and refuses, a message goes to
 * the log and a colour or file choice comes back as cancelled.
 */
#include "MessageBoxes.h"

#include "Bus.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

void MessageBoxes::inform(QWidget* parent, const QString& text) {
    if (!boxesAllowed()) {
        logMessage(text, QStringLiteral("Message"), 0, 100);
        return;
    }
    QMessageBox::information(parent, QString(), text);
}

void MessageBoxes::warn(QWidget* parent, const QString& text) {
    if (!boxesAllowed()) {
        logMessage(text, QStringLiteral("Message"), 0, 100);
        return;
    }
    QMessageBox::warning(parent, QString(), text);
}

bool MessageBoxes::confirm(QWidget* parent, const QString& question) {
    return QMessageBox::question(parent, QString(), question) == QMessageBox::Yes;
}

bool MessageBoxes::confirmDefaultNo(QWidget* parent, const QString& question) {
    // The last argument makes No the default button, so a hasty Enter declines.
    return QMessageBox::question(parent, QString(), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

// answer must not be null: it supplies the initial text and receives the result, which is empty
// after Cancel.
bool MessageBoxes::prompt(QWidget* parent, const QString& title, const QString& label, QString* answer) {
    bool ok = false;
    *answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, *answer, &ok);
    return ok;
}

bool MessageBoxes::chooseColour(QWidget* parent, QColor* colour) {
    if (!boxesAllowed()) return false;
    const QColor c = QColorDialog::getColor(*colour, parent);
    // Cancel yields an invalid colour, and *colour then keeps its value.
    if (!c.isValid()) return false;
    *colour = c;
    return true;
}

QString MessageBoxes::saveFileName(QWidget* parent, const QString& folder, const QString& proposed,
                                   const QString& filter) {
    if (!boxesAllowed()) return {};
    // The two parts are joined without a separator, so folder must end with one.
    return QFileDialog::getSaveFileName(parent, QString(), folder + proposed, filter);
}

QString MessageBoxes::openFileName(QWidget* parent, const QString& folder, const QString& filter) {
    if (!boxesAllowed()) return {};
    return QFileDialog::getOpenFileName(parent, QString(), folder, filter);
}
