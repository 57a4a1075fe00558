#pragma once
// The program's message boxes, prompts and file dialogs. While boxes are not allowed (an
// unattended run, or once closing began) messages go to the message log instead of a box that
// would wait for a click, and choices are declined.

#include "Dialogs.h"

#include <functional>

class MessageBoxes : public Dialogs {
public:
    // Asked before each box; without it boxes are always allowed.
    std::function<bool()> allowed;

    void inform(QWidget* parent, const QString& text) override;
    void warn(QWidget* parent, const QString& text) override;
    bool confirm(QWidget* parent, const QString& question) override;
    bool confirmDefaultNo(QWidget* parent, const QString& question) override;
    bool prompt(QWidget* parent, const QString& title, const QString& label, QString* answer) override;
    bool chooseColour(QWidget* parent, QColor* colour) override;
    QString saveFileName(QWidget* parent, const QString& folder, const QString& proposed,
                         const QString& filter) override;
    QString openFileName(QWidget* parent, const QString& folder, const QString& filter) override;

private:
    bool boxesAllowed() const { return !allowed || allowed(); }
};
