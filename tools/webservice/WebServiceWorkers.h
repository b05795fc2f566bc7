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
#include <pthread.h>
#include <semaphore.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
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

    void Start(unsigned workers, size_t waiting);
    // Queues a job; false, with nothing called, when as many jobs wait as the
    // pool takes or it has stopped.
    bool Submit(Job job);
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

    struct Worker
    {
        Worker() { sem_init(&wake, 0, 0); }
        ~Worker() { sem_destroy(&wake); }
        sem_t wake;
        // Handed over with the wake, or empty when the pool stops.
        Job job;
    };

    void Work(Worker* self);
    // Runs the job taken, then takes m_lock again.
    void Run(std::unique_lock<Lock>& guard, Job job);

    Lock m_lock;
    std::deque<Job> m_jobs;
    // Sleeping workers, the last to sleep at the back.
    std::vector<Worker*> m_idle;
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::vector<std::thread> m_threads;
    size_t m_waiting_limit = 0;
    bool m_running = false;
};
