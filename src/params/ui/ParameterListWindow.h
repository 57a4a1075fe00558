#pragma once
// The parameter list window: the parameters of one drive group by group, with their values
// read live (one read of consecutive registers every 200 ms while the window is active),
// defaults, limits, access and kind; the parameter search; double-clicking a value edits it in
// the operation panel.

#include "ParamListRows.h"
#include "ReadPass.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class Device;
class WindowHost;
struct ReplyEvent;

class ParameterListWindow : public QWidget {
    Q_OBJECT
public:
    explicit ParameterListWindow(WindowHost* host, QWidget* parent = nullptr);

    // Shows the window for a device (the one selected in the tree).
    void openFor(Device* dev);

    // Handlers, public for the tests.
    void onPreviousGroup();
    void onNextGroup();
    void onFind();
    void onReadTick();
    void onReply(const ReplyEvent& event);
    void onCellDoubleClicked(int row, int column);
    // The database record editor of the selected row; the change is written to the database.
    void onEditRecord();
    void showGroup(const QString& key);

    const std::vector<ParamListRow>& rows() const { return m_rows; }
    bool reading() const { return m_timer.isActive(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildLayout();
    void applyLanguage();
    void applyStoredLayout();
    void loadGroups();
    void setRows(std::vector<ParamListRow> rows);
    void paintRow(int row);
    void stepGroup(int direction);
    void rememberLayout();
    void bindReplies();

    WindowHost* m_host;
    QPointer<Device> m_dev;
    QString m_groupsType; // type code the group selector was filled for
    bool m_firstShow = true;
    bool m_userSelecting = false;
    QString m_shownKey; // the group the grid shows
    std::vector<ParamListRow> m_rows;
    std::vector<int> m_rowAddresses;
    ReadPass m_pass;
    bool m_groupShown = false; // a group with rows is shown: the read timer may run

    QPushButton* m_previousButton = nullptr;
    QComboBox* m_groupBox = nullptr;
    QPushButton* m_nextButton = nullptr;
    QLabel* m_findLabel = nullptr;
    QComboBox* m_findKind = nullptr;
    QLineEdit* m_findText = nullptr;
    QPushButton* m_findButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_compareButton = nullptr;
    QTableWidget* m_grid = nullptr;
    QMenu* m_popup = nullptr;
    QAction* m_editAction = nullptr;
    QTimer m_timer;
};
