/*
 * Runs submitted jobs on a fixed set of threads, with the waiting lines and idle lists under one
 * lock that is let go while a job runs. A job is either put straight into a sleeping worker's slot
 * and that worker's semaphore posted, or added to a line, which workers look through before they
 * sleep. Stopping clears the running flag and empties both lines in one locked step, then wakes
 * the sleepers, calls the jobs left with false and joins the threads.
 */
#include "WebServiceWorkers.h"

#include <algorithm>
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

// A key may hold as many waiting jobs as the places left free: with n keys
// pushing, each holds about a share of 1/(n+1) of the line and a new key
// still finds room.
bool WebServiceWorkers::Line::Add(const std::string& key, Job& job, size_t limit)
{
    if (m_size >= limit) return false;
    auto found = m_by_key.find(key);
    const size_t held = found == m_by_key.end() ? 0 : found->second.size();
    // With a limit of 256, a key alone in the line gets 128 places: holding 127, its next job
    // makes 128 against 129 free; holding 128, it makes 129 against 128 and is refused.
    if (!key.empty() && held + 1 > limit - m_size) return false;
    if (found == m_by_key.end())
    {
        found = m_by_key.emplace(key, std::deque<Job>()).first;
        m_turns.push_back(key);
    }
    found->second.push_back(std::move(job));
    m_size++;
    return true;
}

bool WebServiceWorkers::Line::Take(Job* job)
{
    if (m_turns.empty()) return false;
    const std::string key = std::move(m_turns.front());
    m_turns.pop_front();
    // The key is sure to be found with a job: it stands in m_turns once, exactly while it has jobs
    // waiting, and Add and this method both keep that so. Jobs A1, A2, B1 leave as A1, B1, A2.
    auto found = m_by_key.find(key);
    *job = std::move(found->second.front());
    found->second.pop_front();
    m_size--;
    if (found->second.empty())
        m_by_key.erase(found);
    else
        m_turns.push_back(key);
    return true;
}

void WebServiceWorkers::Line::Drain(std::vector<Job>* out)
{
    Job job;
    while (Take(&job))
        out->push_back(std::move(job));
}

WebServiceWorkers::~WebServiceWorkers()
{
    Stop();
}

void WebServiceWorkers::Start(unsigned workers, size_t waiting, unsigned heavy, std::function<void(bool heavy)> started)
{
    std::lock_guard<Lock> guard(m_lock);
    if (m_running || !m_threads.empty()) return;
    m_waiting_limit = waiting;
    m_running = true;
    m_started = std::move(started);
    const unsigned count = workers ? workers : 1;
    // A heavy count of 0 becomes 1, so that heavy jobs have a worker to take them; one above count
    // is cut to it.
    const unsigned heavy_count = std::min(count, std::max(1u, heavy));
    for (unsigned i = 0; i < count; i++)
    {
        m_workers.push_back(std::make_unique<Worker>());
        m_workers.back()->heavy = i < heavy_count;
    }
    for (const std::unique_ptr<Worker>& worker : m_workers)
        m_threads.emplace_back([this, self = worker.get()] { Work(self); });
}

bool WebServiceWorkers::Submit(const std::string& key, Job job, bool heavy)
{
    Worker* woken = nullptr;
    {
        std::lock_guard<Lock> guard(m_lock);
        if (!m_running) return false;
        // A light job goes to a light worker first, keeping the heavy ones
        // for the heavy jobs.
        std::vector<Worker*>* idle = heavy ? &m_idle_heavy : m_idle_light.empty() ? &m_idle_heavy : &m_idle_light;
        if (!idle->empty())
        {
            // The last worker to sleep takes it.
            woken = idle->back();
            idle->pop_back();
            // Being off the idle list, the worker runs this job even if Stop comes before it
            // wakes.
            woken->job = std::move(job);
        }
        else if (!(heavy ? m_heavy : m_light).Add(key, job, m_waiting_limit))
            return false;
    }
    if (woken) sem_post(&woken->wake);
    return true;
}

void WebServiceWorkers::Stop()
{
    std::vector<Job> left;
    std::vector<Worker*> idle;
    {
        std::lock_guard<Lock> guard(m_lock);
        m_running = false;
        m_heavy.Drain(&left);
        m_light.Drain(&left);
        idle.swap(m_idle_light);
        idle.insert(idle.end(), m_idle_heavy.begin(), m_idle_heavy.end());
        m_idle_heavy.clear();
    }
    for (Worker* worker : idle)
        sem_post(&worker->wake);
    // Called with the lock released, so that a job calling Submit does not block on it.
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
    // What the job holds is released here, before the lock is taken again.
    job = nullptr;
    guard.lock();
}

void WebServiceWorkers::Work(Worker* self)
{
    if (m_started) m_started(self->heavy);
    std::unique_lock<Lock> guard(m_lock);
    for (;;)
    {
        Job job;
        if ((self->heavy && m_heavy.Take(&job)) || m_light.Take(&job))
        {
            Run(guard, std::move(job));
            continue;
        }
        if (!m_running) return;
        (self->heavy ? m_idle_heavy : m_idle_light).push_back(self);
        // A post that comes between this unlock and sem_wait is not lost: the semaphore counts it.
        guard.unlock();
        while (sem_wait(&self->wake) != 0 && errno == EINTR)
        {
        }
        guard.lock();
        // Woken with a job of its own, or by the pool stopping.
        if (self->job) Run(guard, std::move(self->job));
        // A moved-from std::function may still test as full; cleared, the slot cannot make a wake
        // from Stop look like a job.
        self->job = nullptr;
    }
}
