#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

namespace qb {

// What the result panel shows: the state of the last job, its texts, its progress and the
// files it produced. Views repaint on `changed`.
class HUDModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HUDModel)
public:
    enum class State { working, success, failure, info };
    Q_ENUM(State)

    explicit HUDModel(QObject *parent = nullptr);

    State state() const { return m_state; }
    QString title() const { return m_title; }
    QString detail() const { return m_detail; }
    int done() const { return m_done; }
    int total() const { return m_total; }
    QList<QUrl> outputs() const { return m_outputs; }
    // The running job can be stopped from the panel.
    bool isCancellable() const { return m_cancellable; }

    void setState(State state);
    void setTitle(const QString &title);
    void setDetail(const QString &detail);
    void setProgress(int done, int total);
    void setOutputs(const QList<QUrl> &outputs);
    void setCancellable(bool cancellable);

signals:
    void changed();

private:
    State m_state = State::working;
    QString m_title;
    QString m_detail;
    int m_done = 0;
    int m_total = 1;
    QList<QUrl> m_outputs;
    bool m_cancellable = false;
};

// What the panel's content shows for a model, without pixels.
struct HUDViewState {
    bool showsSpinner = false;
    QString symbol; // empty while working
    bool showsDetail = false;
    bool showsProgress = false;
    bool showsReveal = false;
    bool showsClose = false;
    bool closeCancels = false; // the close button stops the running job
};
HUDViewState hudViewState(const HUDModel &model);

} // namespace qb
