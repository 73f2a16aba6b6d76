#pragma once

#include "Clock.h"
#include "SettingsPane.h"

#include <QMap>
#include <QWidget>

class QPushButton;

namespace qb {

class InfoRow;

// The caption of a feature module in the About pane.
QString moduleCaption(SettingsPane pane);

// The About pane: the program's name and version with a copy button, version and system
// information, and the feature modules with buttons leading to their panes.
class AboutSettingsView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr Seconds kCopiedDuration = 2s;
    explicit AboutSettingsView(QWidget *parent = nullptr);

    bool isCopied() const { return m_copied; }
    QString memory() const { return m_memory; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *moduleButton(SettingsPane pane) const { return m_moduleButtons.value(pane); }
    QList<InfoRow *> infoRows() const { return m_infoRows; }
    void copyVersionInfo();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeBanner();
    QWidget *makeInfoCard();
    QWidget *makeModulesCard();
    void setCopied(bool copied);

    bool m_copied = false;
    QString m_memory;
    QPushButton *m_copy = nullptr;
    QList<InfoRow *> m_infoRows;
    QMap<SettingsPane, QPushButton *> m_moduleButtons;
};

} // namespace qb
