#pragma once
// The threads that run the forms. The HTTP front's threads only move bytes:
// a request read whole is handed here as a job, and its connection waits
// (suspended, polled by no one) until a worker has run the form and hands it
// back. The pool is bounded twice: a fixed number of workers, and a fixed
// number of jobs waiting for one; a job past that is turned away at once, so
// that the front can answer "busy" instead of holding the request.
//
// A form runs whole on one worker, so what a worker keeps from one form to
// the next (the codec's key schedules and zlib streams, its records
// connection and that connection's page cache) is that thread's own.
//
// A job goes to the worker that went idle last: its caches are the warmest,
// and the others sleep on. A worker that finishes a form takes the next one
// waiting without sleeping.
//
// Jobs wait by the key they are given (a client's address): the keys take
// turns, so a job waits behind at most one job of each other key, and a key
// holds no more waiting jobs than there are free places left, so that a few
// keys never fill the queue. A heavy job waits in a line of its own that only
// the heavy workers (half of them) serve, first; they serve the other line
// when it is empty, the rest serve only the other line, so that light jobs
// never wait behind heavy ones.
#include <pthread.h>
#include <semaphore.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class WebServiceWorkers
{
  public:
    // Called once on a worker with true to run the form, or, should the pool
    // stop before a worker takes it, with false on the stopping thread.
    using Job = std::function<void(bool run)>;

    WebServiceWorkers() = default;
    ~WebServiceWorkers();
    WebServiceWorkers(const WebServiceWorkers&) = delete;
    WebServiceWorkers& operator=(const WebServiceWorkers&) = delete;

    // heavy: the workers that also run heavy jobs (at least one); started:
    // called first on each worker's thread, saying whether it is heavy.
    void Start(unsigned workers, size_t waiting, unsigned heavy = 0, std::function<void(bool heavy)> started = nullptr);
    // Queues a job under its key; false, with nothing called, when the line
    // is full, the key holds its share of it, or the pool has stopped. The
    // empty key has no share of its own: only the line's bound holds it.
    bool Submit(const std::string& key, Job job, bool heavy = false);
    bool Submit(Job job) { return Submit(std::string(), std::move(job)); }
    // Lets the running jobs finish, turns the waiting ones away, and ends the
    // workers; Submit refuses from then on.
    void Stop();

  private:
    // Held for a few instructions at a time by every front thread and
    // worker: a waiter spins a little before it sleeps.
    class Lock
    {
      public:
        Lock();
        ~Lock();
        void lock();
        void unlock();

      private:
        pthread_mutex_t m_mutex;
    };

    // The jobs waiting, each key's in order, the keys in turn.
    class Line
    {
      public:
        bool Add(const std::string& key, Job& job, size_t limit);
        bool Take(Job* job);
        void Drain(std::vector<Job>* out);

      private:
        std::unordered_map<std::string, std::deque<Job>> m_by_key;
        std::deque<std::string> m_turns;
        size_t m_size = 0;
    };

    struct Worker
    {
        Worker() { sem_init(&wake, 0, 0); }
        ~Worker() { sem_destroy(&wake); }
        sem_t wake;
        // Handed over with the wake, or empty when the pool stops.
        Job job;
        bool heavy = false;
    };

    void Work(Worker* self);
    // Runs the job taken, then takes m_lock again.
    void Run(std::unique_lock<Lock>& guard, Job job);

    Lock m_lock;
    Line m_light, m_heavy;
    // Sleeping workers, the last to sleep at the back.
    std::vector<Worker*> m_idle_light, m_idle_heavy;
    std::function<void(bool heavy)> m_started;
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::vector<std::thread> m_threads;
    size_t m_waiting_limit = 0;
    bool m_running = false;
};
