#pragma once
// The three small diagnostic windows: the debug data window (one device record, its value list
// and the cyclic request list as text, for commissioning), the help window and the about box.
// Each is created on first use and kept.

#include "Device.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class WindowHost;

class DebugDataWindow : public QDialog {
    Q_OBJECT
public:
    explicit DebugDataWindow(WindowHost& host, QWidget* parent = nullptr);

    void openFor(Device* dev);
    QString text() const;

    // Handlers, public for the tests.
    void onValueList();
    void onMainVariables();
    void onCyclicRequests();
    void onDeleteDuplicates();
    void onClear();

private:
    void add(const QString& line);

    WindowHost& m_host;
    QPointer<Device> m_dev;
    QPlainTextEdit* m_memo;
};

class HelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows Lst/<name>; the same name as last time keeps the text as it is.
    void loadFile(const QString& name);
    void showWindow();
    QString text() const;
    bool hasPicture() const;
    int loads() const { return m_loads; }

private:
    QString m_helpName;
    int m_loads = 0; // how often a help file was read (the same name is read once)
    QLabel* m_picture;
    QPlainTextEdit* m_memo;
};

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);
    void showWindow();

private:
    QLabel* m_title;
    QLabel* m_version;
    QLabel* m_subtitle;
};
