#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

class QPushButton;

namespace qb {

class LanternSettingsModel;
class SettingsCard;
class StatusPill;

// The Lantern pane: whether the preview plug-in is there and registered with the file
// managers, the actions on it (register or remove, refresh, a test preview, check again),
// what the preview does with the formats it reads, and the steps to make it work.
class LanternSettingsView final : public QWidget
{
    Q_OBJECT
public:
    // Asks the user for one folder or file to preview; empty when cancelled.
    using PathChooser = std::function<QString(QWidget *parent)>;
    static void setPathChooser(PathChooser chooser); // tests; an empty one restores the dialog

    explicit LanternSettingsView(QWidget *parent = nullptr);

    LanternSettingsModel *model() const { return m_model; }
    static QStringList formats();
    QList<StatusPill *> pills() const { return m_pills; }
    QPushButton *registerButton() const { return m_register; }
    QPushButton *resetButton() const { return m_reset; }
    QPushButton *testButton() const { return m_test; }
    QPushButton *checkButton() const { return m_check; }
    QString footerText() const;
    QStringList statusRowTitles() const;
    void testPreview();

protected:
    void showEvent(QShowEvent *event) override;

private:
    SettingsCard *makeStatusCard();
    SettingsCard *makeActionsCard();
    SettingsCard *makeFeaturesCard();
    SettingsCard *makeStepsCard();
    void refresh();

    LanternSettingsModel *m_model;
    SettingsCard *m_statusCard = nullptr;
    QList<QWidget *> m_statusRows;
    QList<StatusPill *> m_pills;
    QPushButton *m_register = nullptr;
    QPushButton *m_reset = nullptr;
    QPushButton *m_test = nullptr;
    QPushButton *m_check = nullptr;
};

} // namespace qb
