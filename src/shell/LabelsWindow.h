#pragma once
// The desktop labels window: adds, deletes and changes the desktop's text labels, static ones
// (fixed text) and dynamic ones (the live value of one register of one station, with a unit),
// and switches drag mode. Created on first use and kept.

#include <QColor>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <cstdint>
#include <optional>

class QCheckBox;
class QComboBox;

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class WindowHost;
struct DesktopLabel;

class LabelsWindow : public QDialog {
    Q_OBJECT
public:
    explicit LabelsWindow(WindowHost& host, QWidget* parent = nullptr);

    // Shows the window modally; with a label, that label is selected and its kind's list shown.
    void openFor(QLabel* label = nullptr);

    // Handlers, public for the tests.
    void onAdd();
    void onDelete();
    void onUpdate();
    void onKindChosen(bool showStatic);
    void onEntryClicked(int row);
    void onChooseColour();
    void onDragModeToggled(bool on);

    QLabel* selectedLabel() const { return m_selected; }
    QColor chosenColour() const { return m_colour; }

private:
    void applyLanguage();
    void fillList();
    void fillFrom(QLabel* label);
    void showColour();
    bool staticChosen() const;
    // The label the entries describe, or nullopt (after telling the user why).
    std::optional<DesktopLabel> labelFromEntries();
    // The dynamic label's tag from station, display code and address (or nullopt, told).
    std::optional<uint32_t> dynamicTagFromEntries();
    void tell(const QString& message);

    WindowHost& m_host;
    QPointer<QLabel> m_selected;
    bool m_listIsStatic = false;
    QColor m_colour = Qt::black;

    QPushButton* m_addButton;
    QPushButton* m_deleteButton;
    QPushButton* m_updateButton;
    QCheckBox* m_dragBox;
    QRadioButton* m_dynamicKind;
    QRadioButton* m_staticKind;
    QListWidget* m_list;
    QLabel* m_textLabel;
    QLineEdit* m_textEdit;
    QLabel* m_leftLabel;
    QLineEdit* m_leftEdit;
    QLabel* m_topLabel;
    QLineEdit* m_topEdit;
    QLabel* m_sizeLabel;
    QLineEdit* m_sizeEdit;
    QLabel* m_styleLabel;
    QComboBox* m_styleList;
    QPushButton* m_colourButton;
    QLabel* m_addressLabel;
    QLineEdit* m_addressEdit;
    QLabel* m_codeLabel;
    QLineEdit* m_codeEdit;
    QLabel* m_stationLabel;
    QLineEdit* m_stationEdit;
};
