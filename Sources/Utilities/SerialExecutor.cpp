#include "Utilities/SerialExecutor.hpp"

#include <QMetaObject>

namespace tessarune {

SerialExecutor::SerialExecutor(const QString& name)
    : m_thread(std::make_unique<QThread>()) {
    m_thread->setObjectName(name);
    m_context = new QObject();
    m_context->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::finished, m_context, &QObject::deleteLater);
    m_thread->start();
}

SerialExecutor::~SerialExecutor() {
    // Queued after every job already posted, so those run first.
    QThread* thread = m_thread.get();
    QMetaObject::invokeMethod(m_context, [thread] { thread->quit(); }, Qt::QueuedConnection);
    m_thread->wait();
}

bool SerialExecutor::isCurrent() const {
    return QThread::currentThread() == m_thread.get();
}

void SerialExecutor::post(std::function<void()> job) {
    QMetaObject::invokeMethod(m_context, std::move(job), Qt::QueuedConnection);
}

} // namespace tessarune
