/*
 * A bounded queue of image buffers between one producer that writes frames and takers that read
 * them. A buffer moves from the free list to the pending list (GetNextFreeBuffer), then into the
 * filled list once its result event is signalled and HarvestLocked collects it. From there it
 * becomes held (GetFilledBuffer) and returns to the free list (ReleaseBuffer). The lists, status
 * and counters share the mutex m_mLock; m_evChanged wakes waiters whenever a list changes. When no
 * free buffer exists, the oldest image is overwritten in DROP_OLDEST mode, otherwise a spare
 * buffer takes the image, and either case counts as a drop. Changing the queue size revives or
 * retires buffers instead of destroying them.
 */
#include "KvBufferQueue.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "KvMemoryManager.h"
#include "KvPerfMonitor.h"

// A buffer's slot number identifies it to the producer and the takers; memory is attached lazily
// by AllocateLocked and stays with the buffer between images.
struct KvBufferQueue::Buffer {
    uint32_t m_nSlot = 0;
    State m_State = State::Free;
    std::byte* m_pData = nullptr;
    size_t m_nSize = 0;
    KvMemoryManager* m_pOwner = nullptr;  // null: the heap
    bool m_bRetire = false;               // leave the queue when it comes back
    bool m_bDiscard = false;              // the pending image was reset away
    bool m_bSpare = false;                // takes a new image when no other buffer can
    uint32_t m_nFlags = 0;
    KvPerfMonitor* m_pMonitor = nullptr;
    KvResultEvent m_evResult{true, false};
    KvImageInfo m_Info;

    // The memory goes back to the manager recorded at allocation, not to the queue's current
    // manager, so a buffer allocated before SetMemoryManager is still freed by its own allocator.
    void FreeMemory() {
        if (m_pOwner != nullptr) {
            m_pOwner->Free(m_pData);
        } else {
            ::operator delete[](m_pData, std::nothrow);
        }
        m_pData = nullptr;
        m_nSize = 0;
        m_pOwner = nullptr;
    }
};

namespace {
using SteadyClock = std::chrono::steady_clock;
}

// No memory is allocated here, so a buffer size of 0 is accepted; GetNextFreeBuffer refuses to
// hand out buffers until SetBufferSize gives one.
KvBufferQueue::KvBufferQueue(size_t bufferSize, uint32_t queueSize, Mode mode)
    : m_nQueueSize(std::max(queueSize, MIN_QUEUE_SIZE)), m_nMode(mode), m_nBufferSize(bufferSize) {
    std::lock_guard lock(m_mLock);
    GrowLocked();
}

KvBufferQueue::~KvBufferQueue() {
    for (auto& buffer : m_Buffers) {
        buffer->FreeMemory();
    }
}

KvBufferQueue::Buffer* KvBufferQueue::FindLocked(uint32_t slot) const {
    for (const auto& buffer : m_Buffers) {
        if (buffer->m_nSlot == slot) {
            return buffer.get();
        }
    }
    return nullptr;
}

// Buffers are never destroyed before the queue: a waiter may still be waiting
// on the result event of one that another thread just recycled. Retired ones
// lose their memory and are taken up again when the queue grows.
KvResult KvBufferQueue::GrowLocked() {
    // Counts the buffers that make up the queue size: spares, buffers about to retire and retired
    // buffers (free with slot 0) do not count.
    uint32_t live = 0;
    for (const auto& buffer : m_Buffers) {
        if (!buffer->m_bSpare && !buffer->m_bRetire &&
            !(buffer->m_State == State::Free && buffer->m_nSlot == 0)) {
            ++live;
        }
    }
    // Existing buffers are reused before new ones are made: a pending retirement is simply
    // cancelled, and a retired buffer rejoins the free list under a new slot number.
    for (auto& buffer : m_Buffers) {
        if (live >= m_nQueueSize) {
            break;
        }
        if (buffer->m_bRetire) {
            buffer->m_bRetire = false;
            ++live;
        } else if (buffer->m_nSlot == 0) {  // retired and back
            buffer->m_nSlot = m_nNextSlot++;
            buffer->m_State = State::Free;
            m_Free.push_back(buffer.get());
            ++live;
        }
    }
    // Example: queue size 4 with two live buffers and none retired creates two new free buffers
    // without memory.
    while (live < m_nQueueSize) {
        auto buffer = std::make_unique<Buffer>();
        buffer->m_nSlot = m_nNextSlot++;
        m_Free.push_back(buffer.get());
        m_Buffers.push_back(std::move(buffer));
        ++live;
    }
    return KvCode::OK;
}

// Retires buffers beyond the queue size, cheapest first: free ones, then the oldest filled images,
// then pending or held ones. Example: 6 live buffers, size 4, one free and three filled retires
// the free one and the oldest filled one.
void KvBufferQueue::TrimLocked() {
    auto live = [this] {
        return std::count_if(m_Buffers.begin(), m_Buffers.end(), [](const auto& b) {
            return !b->m_bSpare && !b->m_bRetire && b->m_nSlot != 0;
        });
    };
    auto excess = live() - static_cast<std::ptrdiff_t>(m_nQueueSize);
    while (excess > 0 && !m_Free.empty()) {
        Buffer* buffer = m_Free.back();
        m_Free.pop_back();
        buffer->m_bRetire = true;
        RecycleLocked(buffer);
        --excess;
    }
    while (excess > 0 && !m_Filled.empty()) {
        Buffer* buffer = m_Filled.front();
        m_Filled.pop_front();
        buffer->m_bRetire = true;
        RecycleLocked(buffer);
        --excess;
    }
    for (auto& buffer : m_Buffers) {
        if (excess <= 0) {
            break;
        }
        // A pending or held buffer cannot give up its memory yet; the mark makes RecycleLocked
        // retire it when it is harvested or released.
        if ((buffer->m_State == State::Pending || buffer->m_State == State::Held) &&
            !buffer->m_bRetire && buffer->m_nSlot != 0) {
            buffer->m_bRetire = true;
            --excess;
        }
    }
}

// A spare returns to the Spare state without joining the free list, so it only serves when nothing
// else can; a retiring buffer loses its memory instead of being reused.
void KvBufferQueue::RecycleLocked(Buffer* buffer) {
    if (buffer->m_bSpare) {
        buffer->m_State = State::Spare;
    } else if (buffer->m_bRetire) {
        buffer->FreeMemory();
        buffer->m_bRetire = false;
        buffer->m_nSlot = 0;  // marks a retired buffer
        buffer->m_State = State::Free;
    } else {
        buffer->m_State = State::Free;
        m_Free.push_back(buffer);
    }
}

// Memory is kept when its size and its allocator both still match; otherwise it is replaced. The
// memory manager's own error is passed on when it set one.
KvResult KvBufferQueue::AllocateLocked(Buffer& buffer) {
    if (buffer.m_pData != nullptr && buffer.m_nSize == m_nBufferSize &&
        buffer.m_pOwner == m_pManager) {
        return KvCode::OK;
    }
    buffer.FreeMemory();
    void* block = nullptr;
    if (m_pManager != nullptr) {
        block = m_pManager->Allocate(m_nBufferSize);
        if (block == nullptr) {
            return SetErrorInfo(*m_pManager) != KvCode::OK
                       ? GetErrorInfo()
                       : KV_ERROR("The memory manager has no buffer left", KvCode::NO_MEMORY);
        }
    } else {
        block = ::operator new[](m_nBufferSize, std::nothrow);
        if (block == nullptr) {
            return KV_ERROR("Not enough memory for the image buffer", KvCode::NO_MEMORY);
        }
    }
    buffer.m_pData = static_cast<std::byte*>(block);
    buffer.m_nSize = m_nBufferSize;
    buffer.m_pOwner = m_pManager;
    return KvCode::OK;
}

// The first real error sticks: a drop replaces only OK, any other error replaces OK or a drop.
// Example: a drop then a timeout leaves the timeout; a timeout then a drop also leaves the
// timeout.
void KvBufferQueue::RaiseStatusLocked(KvResult status) {
    if (status == STATUS_DROPPED) {
        if (m_nStatus == STATUS_OK) {
            m_nStatus = STATUS_DROPPED;
        }
    } else if (m_nStatus == STATUS_OK || m_nStatus == STATUS_DROPPED) {
        m_nStatus = status;
    }
}

// Moves pending buffers on once their result events were signalled, in the
// order the producer took them, so images stay in order.
void KvBufferQueue::HarvestLocked() {
    // Stops at the first unsignalled buffer even when later ones are done, so they wait for it.
    while (!m_Pending.empty() && m_Pending.front()->m_evResult.IsSignaled()) {
        Buffer* buffer = m_Pending.front();
        m_Pending.pop_front();
        HarvestOneLocked(buffer);
    }
}

// An image reset away is recycled without reaching the monitor or the status. A failed image
// raises the status and is kept only with FLAG_KEEP_BAD. A spare or retiring buffer never enters
// the filled list, so its image is lost.
void KvBufferQueue::HarvestOneLocked(Buffer* buffer) {
    const KvResult result = buffer->m_evResult.GetResult();
    if (buffer->m_bDiscard) {
        buffer->m_bDiscard = false;
        RecycleLocked(buffer);
        return;
    }
    if (buffer->m_pMonitor != nullptr) {
        buffer->m_pMonitor->AddImage(result == KvCode::OK);
    }
    if (result != KvCode::OK) {
        RaiseStatusLocked(result);
    }
    const bool keep = result == KvCode::OK || (buffer->m_nFlags & FLAG_KEEP_BAD) != 0;
    if (keep && !buffer->m_bSpare && !buffer->m_bRetire) {
        buffer->m_State = State::Filled;
        m_Filled.push_back(buffer);
    } else {
        RecycleLocked(buffer);
    }
}

void KvBufferQueue::NotifyChanged() {
    m_evChanged.Signal();
}

// Grow and trim both run so that the call works in either direction; the one with nothing to do
// returns without change. Waiters are woken after the lock is released so they do not block on it.
KvResult KvBufferQueue::SetQueueSize(uint32_t queueSize) {
    {
        std::lock_guard lock(m_mLock);
        m_nQueueSize = std::max(queueSize, MIN_QUEUE_SIZE);
        GrowLocked();
        TrimLocked();
    }
    NotifyChanged();
    return KvCode::OK;
}

uint32_t KvBufferQueue::GetQueueSize() const {
    std::lock_guard lock(m_mLock);
    return m_nQueueSize;
}

// Half the queue size, between 1 and 16. Example: 8 gives 4, 50 gives 16.
uint32_t KvBufferQueue::GetPendingAhead() const {
    constexpr uint32_t MOST = 16;
    return std::clamp(GetQueueSize() / 2, 1u, MOST);
}

void KvBufferQueue::SetQueueMode(Mode mode) {
    std::lock_guard lock(m_mLock);
    m_nMode = mode;
}

KvBufferQueue::Mode KvBufferQueue::GetQueueMode() const {
    std::lock_guard lock(m_mLock);
    return m_nMode;
}

namespace {
template <class Buffers, class Pred>
bool AnyBuffer(const Buffers& buffers, Pred pred) {
    return std::any_of(buffers.begin(), buffers.end(), [&](const auto& b) { return pred(*b); });
}
}  // namespace

// Buffers whose results are already in are harvested first, so they are not taken as in use.
// Filled images keep their memory from the old manager, and AllocateLocked replaces it when the
// buffer is next written, because the recorded owner differs.
KvResult KvBufferQueue::SetMemoryManager(KvMemoryManager* manager) {
    std::lock_guard lock(m_mLock);
    HarvestLocked();
    if (!m_Pending.empty() ||
        AnyBuffer(m_Buffers, [](const Buffer& b) { return b.m_State == State::Held; })) {
        return KV_ERROR("Cannot change the memory manager while buffers are in use",
                        KvCode::WRONG_STATE);
    }
    m_pManager = manager;
    for (auto& buffer : m_Buffers) {
        if (buffer->m_State != State::Filled) {
            buffer->FreeMemory();  // the next write allocates from the new manager
        }
    }
    return KvCode::OK;
}

KvResult KvBufferQueue::SetBufferSize(size_t bytes) {
    std::lock_guard lock(m_mLock);
    if (bytes == 0) {
        return KV_ERROR("The buffer size must be larger than 0 bytes", KvCode::INVALID_ARGUMENT);
    }
    // A receive that was stopped signals its buffer and leaves it; the
    // buffer is no longer in use once its result is in.
    HarvestLocked();
    if (!m_Pending.empty() ||
        AnyBuffer(m_Buffers, [](const Buffer& b) { return b.m_State == State::Held; })) {
        return KV_ERROR("Cannot resize buffers while they are in use", KvCode::WRONG_STATE);
    }
    // With the same size the filled images stay. Free buffers holding memory of the old size get
    // new memory in AllocateLocked at their next write.
    if (bytes != m_nBufferSize) {
        // Images of the old size no longer match the queue's format.
        while (!m_Filled.empty()) {
            Buffer* buffer = m_Filled.front();
            m_Filled.pop_front();
            RecycleLocked(buffer);
        }
        m_nBufferSize = bytes;
    }
    return KvCode::OK;
}

size_t KvBufferQueue::GetBufferSize() const {
    std::lock_guard lock(m_mLock);
    return m_nBufferSize;
}

KvResult KvBufferQueue::GetNextFreeBuffer(uint32_t flags, KvPerfMonitor* monitor,
                                          KvWriteSlot& slot) {
    return GetNextFreeBuffer(flags, monitor, slot, 1);
}

KvResult KvBufferQueue::GetNextFreeBuffer(uint32_t flags, KvPerfMonitor* monitor, KvWriteSlot& slot,
                                          uint32_t maxPending) {
    // Example: maxPending 16 gives a refill of 4, so a full producer waits for the fourth pending
    // buffer, or an earlier one if it is already signalled.
    maxPending = std::max(maxPending, 1u);
    // A producer that keeps several buffers pending and finds them all taken
    // waits until a quarter of them completed, then takes that many back to
    // back: it wakes once per few images instead of once per image.
    const size_t refill = std::max(maxPending / 4, 1u);
    std::unique_lock lock(m_mLock);
    const uint64_t resetGeneration = m_nResetGeneration;
    for (;;) {
        // The change event is reset before the lists are checked, so a change made after the check
        // still ends the wait below at once.
        m_evChanged.Reset();
        HarvestLocked();
        if (m_Pending.size() < maxPending) {
            break;
        }
        // A Reset during the wait ends it with CANCELLED; the generation taken on entry tells a
        // reset apart from other changes.
        if (m_nResetGeneration != resetGeneration) {
            return KV_ERROR("The queue was reset while waiting for the previous image",
                            KvCode::CANCELLED);
        }
        // The last of the first `refill` buffers still outstanding (the front
        // one is, or it would have moved on): waiting on one already
        // signalled would not wait at all.
        size_t awaited = std::min(refill, m_Pending.size()) - 1;
        while (awaited > 0 && m_Pending[awaited]->m_evResult.IsSignaled()) {
            --awaited;
        }
        KvSynchro* objects[] = {&m_Pending[awaited]->m_evResult, &m_evChanged};
        lock.unlock();
        size_t fired = 0;
        // The change event is waited on too, so a Reset or a change in queue size also ends the
        // wait.
        KvWaitForAny(objects, KV_INFINITE, &fired);
        lock.lock();
    }
    // The size is checked only after a place among the pending buffers is free.
    if (m_nBufferSize == 0) {
        return KV_ERROR("The buffer size is not set", KvCode::WRONG_STATE);
    }

    Buffer* buffer = nullptr;
    bool dropped = false;
    if (!m_Free.empty()) {
        buffer = m_Free.front();
        m_Free.pop_front();
    } else if (m_nMode == DROP_OLDEST && !m_Filled.empty()) {
        buffer = m_Filled.front();
        m_Filled.pop_front();
        dropped = true;
    } else {
        // One spare per pending image that has nowhere else to go.
        for (auto& b : m_Buffers) {
            if (b->m_bSpare && b->m_State == State::Spare) {
                buffer = b.get();
                break;
            }
        }
        if (buffer == nullptr) {
            auto spare = std::make_unique<Buffer>();
            spare->m_nSlot = m_nNextSlot++;
            spare->m_State = State::Spare;
            spare->m_bSpare = true;
            buffer = spare.get();
            m_Buffers.push_back(std::move(spare));
        }
        dropped = true;
    }
    // When allocation fails, the buffer returns to where it came from without counting a drop; an
    // image it was about to overwrite is lost all the same.
    if (const KvResult result = AllocateLocked(*buffer); result != KvCode::OK) {
        RecycleLocked(buffer);
        return result;
    }
    if (dropped) {
        ++m_nDropped;
        RaiseStatusLocked(STATUS_DROPPED);
    }
    buffer->m_State = State::Pending;
    buffer->m_bDiscard = false;
    buffer->m_nFlags = flags & FLAG_MASK;
    buffer->m_pMonitor = monitor;
    // Event and info are cleared before the slot is handed out, so neither CompleteWrite nor the
    // harvest sees the previous image's result.
    buffer->m_evResult.Reset();
    buffer->m_Info.Reset();
    m_Pending.push_back(buffer);
    // Takers wait on the oldest pending buffer's completion; only when this
    // one is the oldest do they have to learn of it.
    const bool first = m_Pending.size() == 1;

    slot.m_pData = buffer->m_pData;
    slot.m_nSize = buffer->m_nSize;
    // The producer may also signal this event itself; HarvestLocked only looks at whether it is
    // signalled.
    slot.m_pEvent = &buffer->m_evResult;
    slot.m_pInfo = buffer->m_Info.GetSharedMemory();
    slot.m_nSlot = buffer->m_nSlot;
    lock.unlock();
    if (first) {
        NotifyChanged();
    }
    return KvCode::OK;
}

// Unknown slots, buffers that are not pending and results already signalled are rejected, so a
// second completion of the same image fails. The harvest puts the image in the filled list before
// takers are woken.
KvResult KvBufferQueue::CompleteWrite(uint32_t slot, KvResult result, uint32_t imageID,
                                      uint64_t timestamp) {
    {
        std::lock_guard lock(m_mLock);
        Buffer* buffer = FindLocked(slot);
        if (buffer == nullptr || buffer->m_State != State::Pending ||
            buffer->m_evResult.IsSignaled()) {
            return KV_ERROR("The buffer is not waiting for an image", KvCode::INVALID_ARGUMENT);
        }
        buffer->m_Info.SetImageID(imageID);
        buffer->m_Info.SetTimestamp(timestamp);
        buffer->m_evResult.Signal(result);
        HarvestLocked();
    }
    NotifyChanged();
    return KvCode::OK;
}

DriverSharedMemory* KvBufferQueue::GetSharedMemory(uint32_t slot) {
    std::lock_guard lock(m_mLock);
    Buffer* buffer = FindLocked(slot);
    return buffer != nullptr ? buffer->m_Info.GetSharedMemory() : nullptr;
}

KvResult KvBufferQueue::GetFilledBuffer(uint32_t flags, uint32_t timeoutMs, KvReadSlot& slot) {
    // FLAG_NO_WAIT or a timeout of 0 returns TIMEOUT at once when no image is ready.
    const bool wait = (flags & FLAG_NO_WAIT) == 0 && timeoutMs != 0;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(m_mLock);
    const uint64_t wakeGeneration = m_nWakeGeneration;
    for (;;) {
        m_evChanged.Reset();
        HarvestLocked();
        if (!m_Filled.empty()) {
            Buffer* buffer = nullptr;
            // With FLAG_NEWEST the newest image is taken and every older one is recycled. Example:
            // three filled images give the third and free the first two.
            if ((flags & FLAG_NEWEST) != 0) {
                buffer = m_Filled.back();
                m_Filled.pop_back();
                while (!m_Filled.empty()) {  // superseded by the newest
                    Buffer* old = m_Filled.front();
                    m_Filled.pop_front();
                    RecycleLocked(old);
                }
            } else {
                buffer = m_Filled.front();
                m_Filled.pop_front();
            }
            buffer->m_State = State::Held;
            slot.m_pData = buffer->m_pData;
            slot.m_nSize = buffer->m_nSize;
            slot.m_Info = buffer->m_Info;
            slot.m_nSlot = buffer->m_nSlot;
            const bool more = !m_Filled.empty() && m_nWaitingTakers > 0;
            lock.unlock();
            if (more) {
                NotifyChanged();  // another waiting taker may take the next one
            }
            return KvCode::OK;
        }
        // A WakeUp during this wait bumps the generation; one made while no taker waited leaves a
        // pending flag that cancels the next call once.
        if (m_nWakeGeneration != wakeGeneration || m_bWakePending) {
            m_bWakePending = false;
            return KV_ERROR("The wait for an image was woken up", KvCode::CANCELLED);
        }
        if (!wait) {
            return KV_ERROR("No image is ready", KvCode::TIMEOUT);
        }
        uint32_t remaining = KV_INFINITE;
        if (timeoutMs != KV_INFINITE) {
            // Rounding up keeps a fraction of a millisecond from becoming a wait of 0: 0.4 ms left
            // waits 1 ms.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
            if (left.count() <= 0) {
                return KV_ERROR("No image arrived in time", KvCode::TIMEOUT);
            }
            remaining = static_cast<uint32_t>(left.count());
        }
        // The front pending buffer's event is watched as well, because a producer that signals
        // that event directly does not signal the change event.
        KvSynchro* objects[2] = {&m_evChanged, nullptr};
        const size_t count = m_Pending.empty() ? 1 : 2;
        if (!m_Pending.empty()) {
            objects[1] = &m_Pending.front()->m_evResult;
        }
        ++m_nWaitingTakers;
        lock.unlock();
        size_t fired = 0;
        KvWaitForAny(std::span<KvSynchro* const>(objects, count), remaining, &fired);
        lock.lock();
        --m_nWaitingTakers;
    }
}

// Only a held buffer can be released; recycling frees its memory instead when a trim marked it for
// retirement.
KvResult KvBufferQueue::ReleaseBuffer(uint32_t slot) {
    std::lock_guard lock(m_mLock);
    Buffer* buffer = FindLocked(slot);
    if (buffer == nullptr || buffer->m_State != State::Held) {
        return KV_ERROR("The buffer is not held", KvCode::INVALID_ARGUMENT);
    }
    RecycleLocked(buffer);
    return KvCode::OK;
}

void* KvBufferQueue::GetHeldData(uint32_t slot) {
    std::lock_guard lock(m_mLock);
    Buffer* buffer = FindLocked(slot);
    return buffer != nullptr && buffer->m_State == State::Held ? buffer->m_pData : nullptr;
}

// Only counts waiting takers; a producer waiting in GetNextFreeBuffer is woken by the change event
// and keeps waiting.
void KvBufferQueue::WakeUp() {
    {
        std::lock_guard lock(m_mLock);
        if (m_nWaitingTakers > 0) {
            ++m_nWakeGeneration;
        } else {
            m_bWakePending = true;
        }
    }
    NotifyChanged();
}

// Filled images are dropped now. Pending buffers may still be written by the producer, so they are
// only marked and recycled once their results come in. The new generation cancels a producer
// waiting for a free place.
void KvBufferQueue::Reset() {
    {
        std::lock_guard lock(m_mLock);
        while (!m_Filled.empty()) {
            Buffer* buffer = m_Filled.front();
            m_Filled.pop_front();
            RecycleLocked(buffer);
        }
        for (Buffer* pending : m_Pending) {
            pending->m_bDiscard = true;
        }
        m_nStatus = STATUS_OK;
        ++m_nResetGeneration;
    }
    NotifyChanged();
}

// Harvesting first includes the results of images completed but not yet collected.
KvResult KvBufferQueue::GetAndClearStatus() {
    std::lock_guard lock(m_mLock);
    HarvestLocked();
    const KvResult status = m_nStatus;
    m_nStatus = STATUS_OK;
    return status;
}

uint32_t KvBufferQueue::GetFilledCount() const {
    std::lock_guard lock(m_mLock);
    // Harvesting changes the lists, but the count has to include images already completed.
    const_cast<KvBufferQueue*>(this)->HarvestLocked();
    return static_cast<uint32_t>(m_Filled.size());
}

uint64_t KvBufferQueue::GetDroppedCount() const {
    std::lock_guard lock(m_mLock);
    return m_nDropped;
}
