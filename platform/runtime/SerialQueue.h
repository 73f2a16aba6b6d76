#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

class QThread;
class QObject;

namespace qb {

// A labelled serial queue: one thread with its own event loop that runs submitted work in
// submission order. Objects that need an event loop (socket notifiers, timers) can live on it.
class SerialQueue final
{
    Q_DISABLE_COPY_MOVE(SerialQueue)
public:
    explicit SerialQueue(const QString &label);
    ~SerialQueue();

    QString label() const { return m_label; }
    void async(std::function<void()> fn);
    // Runs fn on the queue and waits; runs it inline when called from the queue itself.
    void sync(const std::function<void()> &fn);
    // Waits until everything submitted before this call has run.
    void drain();
    bool isCurrent() const;
    // A context object living on the queue's thread, for connections and timers.
    QObject *context() const { return m_context; }

private:
    QString m_label;
    QThread *m_thread = nullptr;
    QObject *m_context = nullptr;
};

} // namespace qb
