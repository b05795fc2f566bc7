#include "WebServiceWorkers.h"

WebServiceWorkers::~WebServiceWorkers()
{
    Stop();
}

void WebServiceWorkers::Start(unsigned workers, size_t waiting)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_running || !m_threads.empty()) return;
    m_waiting_limit = waiting;
    m_running = true;
    for (unsigned i = 0; i < (workers ? workers : 1); i++)
        m_threads.emplace_back([this] { Work(); });
}

bool WebServiceWorkers::Submit(Job job, const std::function<void()>& accepted)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_running || m_jobs.size() >= m_waiting_limit) return false;
        // Under the lock: no worker takes the job before this returns.
        accepted();
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
    return true;
}

void WebServiceWorkers::Stop()
{
    std::deque<Job> left;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_running = false;
        left.swap(m_jobs);
    }
    m_wake.notify_all();
    for (Job& job : left)
        job(false);
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
}

void WebServiceWorkers::Work()
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;)
    {
        m_wake.wait(guard, [this] { return !m_running || !m_jobs.empty(); });
        if (m_jobs.empty()) return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        guard.unlock();
        job(true);
        guard.lock();
    }
}
