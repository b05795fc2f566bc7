#include "WebServiceWorkers.h"

#include <cerrno>

WebServiceWorkers::Lock::Lock()
{
    pthread_mutexattr_t kind;
    pthread_mutexattr_init(&kind);
    pthread_mutexattr_settype(&kind, PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(&m_mutex, &kind);
    pthread_mutexattr_destroy(&kind);
}

WebServiceWorkers::Lock::~Lock()
{
    pthread_mutex_destroy(&m_mutex);
}

void WebServiceWorkers::Lock::lock()
{
    pthread_mutex_lock(&m_mutex);
}

void WebServiceWorkers::Lock::unlock()
{
    pthread_mutex_unlock(&m_mutex);
}

WebServiceWorkers::~WebServiceWorkers()
{
    Stop();
}

void WebServiceWorkers::Start(unsigned workers, size_t waiting)
{
    std::lock_guard<Lock> guard(m_lock);
    if (m_running || !m_threads.empty()) return;
    m_waiting_limit = waiting;
    m_running = true;
    for (unsigned i = 0; i < (workers ? workers : 1); i++)
        m_workers.push_back(std::make_unique<Worker>());
    for (const std::unique_ptr<Worker>& worker : m_workers)
        m_threads.emplace_back([this, self = worker.get()] { Work(self); });
}

bool WebServiceWorkers::Submit(Job job)
{
    Worker* woken = nullptr;
    {
        std::lock_guard<Lock> guard(m_lock);
        if (!m_running) return false;
        if (!m_idle.empty())
        {
            // The last worker to sleep takes it.
            woken = m_idle.back();
            m_idle.pop_back();
            woken->job = std::move(job);
        }
        else
        {
            if (m_jobs.size() >= m_waiting_limit) return false;
            m_jobs.push_back(std::move(job));
        }
    }
    if (woken) sem_post(&woken->wake);
    return true;
}

void WebServiceWorkers::Stop()
{
    std::deque<Job> left;
    std::vector<Worker*> idle;
    {
        std::lock_guard<Lock> guard(m_lock);
        m_running = false;
        left.swap(m_jobs);
        idle.swap(m_idle);
    }
    for (Worker* worker : idle)
        sem_post(&worker->wake);
    for (Job& job : left)
        job(false);
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
    m_workers.clear();
}

void WebServiceWorkers::Run(std::unique_lock<Lock>& guard, Job job)
{
    guard.unlock();
    job(true);
    job = nullptr;
    guard.lock();
}

void WebServiceWorkers::Work(Worker* self)
{
    std::unique_lock<Lock> guard(m_lock);
    for (;;)
    {
        if (!m_jobs.empty())
        {
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            Run(guard, std::move(job));
            continue;
        }
        if (!m_running) return;
        m_idle.push_back(self);
        guard.unlock();
        while (sem_wait(&self->wake) != 0 && errno == EINTR)
        {
        }
        guard.lock();
        // Woken with a job of its own, or by the pool stopping.
        if (self->job) Run(guard, std::move(self->job));
        self->job = nullptr;
    }
}
