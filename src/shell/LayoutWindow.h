#pragma once
// The layout window: background picture and its stretching, desktop colour, starting
// maximised, language, the longest read request, the device tree's function nodes, drag mode
// and the monitoring grids' edit switch. Every change goes into the current value at once;
// stored ones are written at shutdown. Created on first use and kept.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class WindowHost;

class LayoutWindow : public QDialog {
    Q_OBJECT
public:
    explicit LayoutWindow(WindowHost& host, QWidget* parent = nullptr);

    // Fills every control from the current values and shows the window modally.
    void showWindow();

    // Handlers, public for the tests.
    void onBackgroundEdited(const QString& text);
    void onStretchToggled(bool on);
    void onChooseColour();
    void onMaximisedToggled(bool on);
    void onMaxLengthEdited(const QString& text);
    void onEnglishToggled(bool on);
    void onMonitorGridToggled(bool on);
    void onDragModeToggled(bool on);

private:
    void applyLanguage();
    void fill();
    void showColour();

    WindowHost& m_host;
    QLabel* m_backgroundLabel;
    QLineEdit* m_backgroundEdit;
    QCheckBox* m_stretchBox;
    QLabel* m_colourLabel;
    QPushButton* m_colourButton;
    QCheckBox* m_maximisedBox;
    QLabel* m_maxLengthLabel;
    QLineEdit* m_maxLengthEdit;
    QCheckBox* m_englishBox;
    QCheckBox* m_monitorGridBox;
    QLabel* m_restartHeading;
    QCheckBox* m_importBox;
    QCheckBox* m_keyboardBox;
    QCheckBox* m_oscilloscopeBox;
    QCheckBox* m_faultBox;
    QCheckBox* m_dragBox;
};
