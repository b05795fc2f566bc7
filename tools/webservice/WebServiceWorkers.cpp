#include "WebServiceWorkers.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace
{
// How long a worker with nothing to do looks for the next job before it
// sleeps: about as long as a small form takes to come through the front, and
// short beside a wake-up's cost to the thread that would have to make it.
const std::chrono::microseconds k_spin_time(50);
// At most this many workers look at once; the rest sleep.
const int k_spinners = 1;
// Looks that found a job in a row, counted up to this; with none to its
// credit, a worker looks once in this many times.
const int k_spin_score = 4;
const unsigned k_spin_retry = 8;

void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
} // namespace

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
    m_stopping = false;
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
        if (!m_spinning && !m_idle.empty())
        {
            // No one is looking for work: the last worker to sleep takes it.
            woken = m_idle.back();
            m_idle.pop_back();
            woken->job = std::move(job);
        }
        else
        {
            if (m_jobs.size() >= m_waiting_limit) return false;
            m_jobs.push_back(std::move(job));
            m_waiting.store(m_jobs.size(), std::memory_order_release);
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
        m_stopping = true;
        left.swap(m_jobs);
        m_waiting = 0;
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
    bool looked = false;
    for (;;)
    {
        if (!m_jobs.empty())
        {
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_waiting.store(m_jobs.size(), std::memory_order_release);
            Run(guard, std::move(job));
            looked = false;
            continue;
        }
        if (!m_running) return;
        // Looking pays only while forms come close together: after looks
        // that found nothing, a worker looks once in a while, to see whether
        // they do again.
        if (!looked && m_spinning < k_spinners && (m_spin_score > 0 || ++m_spin_skipped % k_spin_retry == 0))
        {
            // Submit queues rather than wakes while someone looks, and this
            // worker checks the queue under the lock again before it sleeps,
            // so no job is left waiting with everyone asleep.
            m_spinning++;
            guard.unlock();
            const auto until = std::chrono::steady_clock::now() + k_spin_time;
            for (int i = 0; !m_waiting.load(std::memory_order_acquire) && !m_stopping.load(std::memory_order_relaxed);
                 i++)
            {
                Pause();
                if ((i & 63) == 63 && std::chrono::steady_clock::now() >= until) break;
            }
            guard.lock();
            m_spinning--;
            m_spin_score = m_jobs.empty() ? std::max(m_spin_score - 1, 0) : std::min(m_spin_score + 1, k_spin_score);
            looked = true;
            continue;
        }
        m_idle.push_back(self);
        guard.unlock();
        while (sem_wait(&self->wake) != 0 && errno == EINTR)
        {
        }
        guard.lock();
        looked = false;
        // Woken with a job of its own, or by the pool stopping.
        if (self->job) Run(guard, std::move(self->job));
        self->job = nullptr;
    }
}
