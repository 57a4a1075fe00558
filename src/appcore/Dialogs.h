#pragma once
// The program's message boxes, prompts and colour choices as the windows ask for them. The main window
// answers with real boxes (or, in unattended runs, with the message log); tests answer them themselves.

#include <QString>

class QColor;
class QWidget;

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void inform(QWidget* parent, const QString& text) = 0;
    virtual void warn(QWidget* parent, const QString& text) = 0;
    // A Yes/No question; true for Yes.
    virtual bool confirm(QWidget* parent, const QString& question) = 0;
    // A Yes/No question whose default button is No (a risky step); true for Yes.
    virtual bool confirmDefaultNo(QWidget* parent, const QString& question) {
        return confirm(parent, question);
    }
    // A line of text, starting from *answer; false when cancelled.
    virtual bool prompt(QWidget* parent, const QString& title, const QString& label, QString* answer) = 0;
    // A colour, starting from *colour; false when cancelled.
    virtual bool chooseColour(QWidget* parent, QColor* colour) = 0;
    // A file name to save under or to open, starting in folder with the proposed name and a
    // filter such as "*.txt"; empty when cancelled. Without a file dialog: always cancelled.
    virtual QString saveFileName(QWidget*, const QString& /*folder*/, const QString& /*proposed*/,
                                 const QString& /*filter*/) {
        return {};
    }
    virtual QString openFileName(QWidget*, const QString& /*folder*/, const QString& /*filter*/) {
        return {};
    }
};
