#pragma once

#include "UpdatePhase.h"

#include <QIcon>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace qb {

class UpdateChecker;
struct UpdateViewState;

// The content of the update window: a fixed header (icon, name, running version) above the rows
// of the checker's phase. It keeps no state of its own: every phase change rebuilds the rows
// (a running download only moves its line and bar), and every button calls the checker.
class UpdateView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateView)
public:
    static constexpr int kWidth = 480;

    UpdateView(UpdateChecker &checker, const QIcon &icon, QWidget *parent = nullptr);

    // The button Return presses, if any.
    QPushButton *defaultButton() const;

private:
    void showPhase(const UpdatePhase &phase);
    void rebuild(const UpdatePhase &phase);
    void addOffer(const ReleaseInfo &release);
    void addDownload(double fraction);
    void addSpinnerLine(const QString &text);
    void addIdleNotice();
    void addStatusBox(bool success, const QString &text);
    void addButtons(const UpdateViewState &state);
    QPushButton *addButton(QLayout *line, const QString &name, const QString &title);
    void setDownload(double fraction);

    UpdateChecker &m_checker;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QLabel *m_progressText = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QPushButton *m_default = nullptr;
    UpdatePhase::Kind m_shownKind = UpdatePhase::Kind::idle;
    bool m_built = false;
};

} // namespace qb
