/*
 * Holds the result panel's data and derives from it what the panel displays. Each setter stores
 * its value and emits changed only when the value differs, so repeating a value stays silent,
 * while updating several fields emits once for each one that changed. hudViewState reads a model
 * and returns the display flags, keeping no state of its own.
 */
#include "HUDModel.h"

namespace qb {

HUDModel::HUDModel(QObject *parent)
    : QObject(parent)
{ }

void HUDModel::setState(State state)
{
    if (std::exchange(m_state, state) != state)
        emit changed();
}

void HUDModel::setTitle(const QString &title)
{
    if (std::exchange(m_title, title) != title)
        emit changed();
}

void HUDModel::setDetail(const QString &detail)
{
    if (std::exchange(m_detail, detail) != detail)
        emit changed();
}

void HUDModel::setProgress(int done, int total)
{
    if (m_done == done && m_total == total)
        return;
    m_done = done;
    m_total = total;
    emit changed();
}

void HUDModel::setOutputs(const QList<QUrl> &outputs)
{
    if (std::exchange(m_outputs, outputs) != outputs)
        emit changed();
}

void HUDModel::setCancellable(bool cancellable)
{
    if (std::exchange(m_cancellable, cancellable) != cancellable)
        emit changed();
}

HUDViewState hudViewState(const HUDModel &model)
{
    HUDViewState view;
    using State = HUDModel::State;
    view.showsSpinner = model.state() == State::working;
    switch (model.state()) {
    case State::working: break;
    case State::success: view.symbol = QStringLiteral("checkmark"); break;
    case State::failure: view.symbol = QStringLiteral("exclamationmark"); break;
    case State::info: view.symbol = QStringLiteral("info"); break;
    }
    view.showsDetail = !model.detail().isEmpty();
    // A bar needs at least two items: with total 1, the model's starting value, a running job
    // shows just the spinner.
    view.showsProgress = model.state() == State::working && model.total() >= 2;
    view.showsReveal = model.state() == State::success && !model.outputs().isEmpty();
    view.closeCancels = model.state() == State::working && model.isCancellable();
    // A running job that cannot be stopped has no close button; once there is an outcome the
    // button appears with closeCancels false.
    view.showsClose = model.state() != State::working || view.closeCancels;
    return view;
}

} // namespace qb

#include "moc_HUDModel.cpp"
