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
    // A line of text; false when cancelled.
    virtual bool prompt(QWidget* parent, const QString& title, const QString& label, QString* answer) = 0;
    // A colour, starting from *colour; false when cancelled.
    virtual bool chooseColour(QWidget* parent, QColor* colour) = 0;
    // A file to write or to read, starting in folder dir (proposed: the name offered; filter like
    // "*.dll"); false when cancelled.
    virtual bool saveFileName(QWidget* parent, const QString& dir, const QString& proposed,
                              const QString& filter, QString* fileName) {
        (void)parent, (void)dir, (void)proposed, (void)filter, (void)fileName;
        return false;
    }
    virtual bool openFileName(QWidget* parent, const QString& dir, const QString& filter, QString* fileName) {
        (void)parent, (void)dir, (void)filter, (void)fileName;
        return false;
    }
};
