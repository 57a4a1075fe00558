#pragma once
// The device management window: shows one device at a time (name, station, type, enabled flag,
// the buttons its monitoring panel offers, its desktop animation and the animation's place) and
// adds, changes, deletes and steps through devices. Records change at once; the device list file
// is written at shutdown. Created on first use and kept.

#include "Device.h"
#include "ShellWindowRules.h"

#include <QDialog>
#include <QPointer>
#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class WindowHost;

class DeviceManagementWindow : public QDialog {
    Q_OBJECT
public:
    explicit DeviceManagementWindow(WindowHost& host, QWidget* parent = nullptr);

    // Shows the selected device (or empty name and station fields) modally.
    void showWindow();
    Device* shownDevice() const { return m_dev; }

    // Handlers, public for the tests.
    void onAdd();
    void onModify();
    void onDelete();
    void onNext();
    void onDebugData();
    void onDragModeToggled(bool on);

signals:
    void debugDataRequested(Device* dev);
    // "扫描总线": which stations answer, and adding the new ones.
    void busScanRequested();

private:
    void applyLanguage();
    void showDevice();
    DeviceOptions chosenOptions() const;
    // The four place fields (left, top, height, width), or nullopt after telling the user.
    std::optional<std::array<uint16_t, 4>> placeFields();
    void applyType(Device* dev) const;

    WindowHost& m_host;
    QPointer<Device> m_dev;

    QLabel* m_nameLabel;
    QLineEdit* m_nameEdit;
    QLabel* m_stationLabel;
    QLineEdit* m_stationEdit;
    QLabel* m_typeLabel;
    QComboBox* m_typeList;
    QCheckBox* m_enabledBox;
    QLabel* m_animationLabel;
    QComboBox* m_animationList;
    QLabel* m_animationHint;
    QLabel* m_placeHeading;
    std::array<QLabel*, 4> m_placeLabels{};
    std::array<QLineEdit*, 4> m_placeEdits{}; // left, top, height, width
    QLabel* m_buttonsHeading;
    QCheckBox* m_reverseBox;
    QCheckBox* m_reverseJogBox;
    QCheckBox* m_forwardJogBox;
    QCheckBox* m_freeStopBox;
    QCheckBox* m_frequencyBox;
    QCheckBox* m_dragBox;
    QPushButton* m_addButton;
    QPushButton* m_modifyButton;
    QPushButton* m_deleteButton;
    QPushButton* m_nextButton;
    QPushButton* m_debugButton;
    QPushButton* m_scanButton;
};
