/*
 * Stores blocks of raw bytes in two ways: as an array of pointers to small entry records, and as a
 * doubly linked chain with a cursor. In both, the public add methods funnel into one DoAdd, which
 * allocates the record, attaches the data and returns the new index. The array moves only pointers
 * when it grows or sorts, so data blocks keep their addresses. The chain runs IsListOk before most
 * operations and refuses to work when its ends, count and cursor disagree, so every change must
 * leave these in step.
 */
#include "EngList.h"

#include <cstdlib>
#include <cstring>

#include "EngDebug.h"
#include "EngMemory.h"

namespace
{
// Applies when the constructor gets zero or a negative growth block, and zero is the default
// argument. With 64, the first add makes 64 slots and the 65th enlarges the array to 128.
const int k_default_growth_block = 64;
const char* const k_owner = "EngList";
} // namespace

// ---------------------------------------------------------------------------
// EngIndexedList

EngIndexedList::EngIndexedList(int growth_block)
    : m_entries(nullptr), m_num_entries(0), m_capacity(0),
      m_growth_block(growth_block > 0 ? growth_block : k_default_growth_block)
{
}

// Pointers obtained from GetEntryData are dead after this, since the entries' blocks go with the
// list.
EngIndexedList::~EngIndexedList()
{
    RemoveAllEntries();
}

// Shared by Add and AddEmpty; caller is the name that appears in the log. The array is created on
// the first add, so an unused list holds no memory. Every failure returns -1 and leaves the count
// and the existing entries as they were.
int EngIndexedList::DoAdd(const void* data, int size, const char* caller)
{
    if (size <= 0)
    {
        DebugError(caller, "Data size not ok");
        return -1;
    }
    if (!m_entries)
    {
        m_entries = (_EngIndexedListEntry**)EngMalloc((EngUInt32)(m_growth_block * sizeof(*m_entries)), k_owner, 1);
        if (!m_entries)
        {
            DebugError(caller, "No memory(1)");
            return -1;
        }
        m_capacity = m_growth_block;
    }
    else if (m_num_entries >= m_capacity)
    {
        int capacity = m_capacity + m_growth_block;
        _EngIndexedListEntry** grown =
            (_EngIndexedListEntry**)EngMalloc((EngUInt32)(capacity * sizeof(*m_entries)), k_owner, 1);
        if (!grown)
        {
            DebugError(caller, "No memory(2)");
            return -1;
        }
        // Only the entry pointers are copied; the records and their data stay where they are, so
        // pointers handed out earlier survive growth. The old array is freed only after the new
        // one exists, so a failed allocation loses nothing.
        memcpy(grown, m_entries, m_capacity * sizeof(*m_entries));
        EngFree(m_entries, 0, k_owner);
        m_entries = grown;
        m_capacity = capacity;
    }
    // The next free slot must still be null. An occupied one means the count and the array
    // disagree, and writing there would lose an entry.
    if (m_entries[m_num_entries])
    {
        DebugErrorCode(caller, ENG_RESULT_IERR);
        return -1;
    }
    _EngIndexedListEntry* entry = (_EngIndexedListEntry*)EngMalloc(sizeof(_EngIndexedListEntry), k_owner, 1);
    if (!entry)
    {
        DebugError(caller, "No memory for element");
        return -1;
    }
    // Null data comes from AddEmpty, and the last argument then differs because no copy follows to
    // fill the block.
    entry->data = EngMalloc((EngUInt32)size, k_owner, data ? 0 : 1);
    if (!entry->data)
    {
        EngFree(entry, 0, k_owner);
        DebugError(caller, "No memory for element data");
        return -1;
    }
    if (data) memcpy(entry->data, data, size);
    entry->size = size;
    entry->owned = 1;
    // The entry enters the array only once it is complete, so the failure paths above have nothing
    // to undo there. With three entries present, the new one goes to slot 3, 3 is returned and the
    // count becomes 4.
    m_entries[m_num_entries] = entry;
    return m_num_entries++;
}

int EngIndexedList::Add(const void* data, int size)
{
    if (!data)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return -1;
    }
    return DoAdd(data, size, ENG_FN);
}

// The caller fills the block afterwards through GetEntryData, using the returned index.
int EngIndexedList::AddEmpty(int size)
{
    return DoAdd(nullptr, size, ENG_FN);
}

// Returns the list's own block, not a copy: writes through it change the entry, and it must not be
// freed by the caller.
void* EngIndexedList::GetEntryData(int index, int* out_size)
{
    // Cleared first, so that every failure path reports size 0 along with the null pointer.
    if (out_size) *out_size = 0;
    if (index < 0 || index >= m_num_entries)
    {
        DebugError(ENG_FN, "Entry does not exist (%ld, %ld)", (long)index, (long)m_num_entries);
        return nullptr;
    }
    _EngIndexedListEntry* entry = m_entries[index];
    if (!entry)
    {
        DebugError(ENG_FN, "No element at index %ld", (long)index);
        return nullptr;
    }
    if (!entry->data)
    {
        DebugError(ENG_FN, "No data at index %ld", (long)index);
        return nullptr;
    }
    if (out_size) *out_size = entry->size;
    return entry->data;
}

// Reorders the entry pointers, so an index from an earlier Add may name another entry afterwards,
// while data pointers remain valid. qsort gives no promise about the order of entries that compare
// equal.
void EngIndexedList::Sort(EngIndexedListCompareFunc compare)
{
    if (!compare || m_num_entries < 2) return;
    qsort(m_entries, m_num_entries, sizeof(*m_entries), compare);
}

void* EngIndexedList_GetDataFromSortPointer(const void* sort_pointer, char report)
{
    // qsort passes the address of an array slot, and the slot holds an entry pointer, so one
    // dereference is needed to reach the entry.
    const _EngIndexedListEntry* entry = sort_pointer ? *(const _EngIndexedListEntry* const*)sort_pointer : nullptr;
    if (!entry || !entry->data || entry->size <= 0)
    {
        if (report) DebugError(ENG_FN, "No data");
        return nullptr;
    }
    return entry->data;
}

// Closes the gap by moving contents between records rather than moving the records. Removing index
// 1 from A, B, C, D frees B's block, gives record 1 C's block and record 2 D's, then frees record
// 3, leaving A, C, D. Indices above the removed one drop by one.
bool EngIndexedList::RemoveEntry(int index)
{
    if (!m_entries)
    {
        DebugError(ENG_FN, "No list.");
        return false;
    }
    if (index < 0 || index >= m_num_entries)
    {
        DebugError(ENG_FN, "Bad num %d (%d).", index, m_num_entries);
        return false;
    }
    // Checked before anything is changed, so a refusal leaves the list intact.
    for (int i = 1; i < m_num_entries; i++)
    {
        if (m_entries[i] && m_entries[0] && m_entries[i]->owned != m_entries[0]->owned)
        {
            DebugError(ENG_FN, "Not implemented for mixed type lists.");
            return false;
        }
    }
    _EngIndexedListEntry* removed = m_entries[index];
    if (removed)
    {
        if (removed->owned == 1 && removed->data) EngFree(removed->data, 0, k_owner);
        // Must be cleared, because for a single entry RemoveAllEntries runs next and would
        // otherwise free the same block again.
        removed->data = nullptr;
        removed->size = 0;
    }
    if (m_num_entries == 1) return RemoveAllEntries();
    for (int i = index; i < m_num_entries - 1; i++)
    {
        _EngIndexedListEntry* to = m_entries[i];
        _EngIndexedListEntry* from = m_entries[i + 1];
        if (!to || !from) continue;
        to->data = from->data;
        to->size = from->size;
        to->owned = from->owned;
    }
    // Only the record is freed: its data block now belongs to the record before it, or was already
    // freed if the last entry was the one removed.
    EngFree(m_entries[m_num_entries - 1], 0, k_owner);
    m_entries[m_num_entries - 1] = nullptr;
    m_num_entries--;
    return true;
}

// Frees the slot array too and sets the capacity to 0, so the next add starts again with a fresh
// array. Calling it on an empty list is harmless and returns true.
bool EngIndexedList::RemoveAllEntries()
{
    if (m_entries)
    {
        for (int i = 0; i < m_num_entries; i++)
        {
            _EngIndexedListEntry* entry = m_entries[i];
            if (!entry) continue;
            if (entry->owned == 1)
            {
                if (entry->data) EngFree(entry->data, 0, k_owner);
            }
            else if (entry->owned != 0)
                DebugError(ENG_FN, "Problem in element data.");
            EngFree(entry, 0, k_owner);
        }
        EngFree(m_entries, 0, k_owner);
    }
    m_entries = nullptr;
    m_num_entries = 0;
    m_capacity = 0;
    return true;
}

// ---------------------------------------------------------------------------
// EngLinkedList

EngLinkedList::EngLinkedList()
    : m_num_elements(0), m_first(nullptr), m_last(nullptr), m_current(nullptr), m_current_pos(0), m_constant_size(0)
{
}

EngLinkedList::~EngLinkedList()
{
    Clear();
}

// Checks the ends, the count and the cursor in constant time without walking the chain. The order
// matters: the test for two or more elements dereferences both ends, which the earlier branches
// have shown to be set. The cursor is tested only when there are elements, so an empty list may
// have no current element and a position of -1.
bool EngLinkedList::IsListOk()
{
    bool ok = true;
    if ((m_first == nullptr) != (m_last == nullptr))
        ok = false;
    else if (m_first && m_first->previous)
        ok = false;
    else if (m_last && m_last->next)
        ok = false;
    else if (m_num_elements == 0 && m_first)
        ok = false;
    else if (m_num_elements > 0 && !m_first)
        ok = false;
    else if (m_num_elements < 0)
        ok = false;
    else if (m_num_elements == 1 && m_first != m_last)
        ok = false;
    else if (m_num_elements >= 2 && (!m_first->next || !m_last->previous))
        ok = false;
    else if (m_num_elements >= 1 && (!m_current || m_current_pos < 0 || m_current_pos >= m_num_elements))
        ok = false;
    if (!ok) DebugError(ENG_FN, "List not ok");
    return ok;
}

// Zero switches the fixed size off. Elements already in the list are not checked against a new
// value.
void EngLinkedList::SetElementConstantSize(int size)
{
    if (size < 0)
    {
        DebugError(ENG_FN, "Invalid constant data size %lu", (unsigned long)(long)size);
        size = 0;
    }
    m_constant_size = size;
}

// With a constant size of 16, a size of 12 is refused; with 0, every positive size passes.
bool EngLinkedList::IsSizeOk(const char* caller, int size)
{
    if (size <= 0)
    {
        DebugError(caller, "Invalid data size %lu", (unsigned long)(long)size);
        return false;
    }
    if (m_constant_size > 0 && size != m_constant_size)
    {
        DebugError(caller, "Data size is not constant data size (%lu != %lu)", (unsigned long)size,
                   (unsigned long)m_constant_size);
        return false;
    }
    return true;
}

// Takes either data to copy or a block to adopt, exactly one of them. On -1 the block was not
// adopted and still belongs to the caller.
int EngLinkedList::DoAdd(const void* data, void* block, int size, char make_current)
{
    if (!IsListOk()) return -1;
    if (!IsSizeOk("EngLinkedList::DoAdd", size)) return -1;
    if ((data && block) || (!data && !block))
    {
        DebugError("EngLinkedList::DoAdd", "Parameters not ok");
        return -1;
    }
    _EngLinkedListElement* element =
        (_EngLinkedListElement*)EngMalloc(sizeof(_EngLinkedListElement), "EngLinkedList::DoAdd", 1);
    if (!element)
    {
        DebugError("EngLinkedList::DoAdd", "No memory for m_list entry");
        return -1;
    }
    if (data)
    {
        element->data = EngMalloc((EngUInt32)size, "EngLinkedList::DoAdd", 0);
        if (!element->data)
        {
            EngFree(element, 0, k_owner);
            DebugError("EngLinkedList::DoAdd", "No memory for element data");
            return -1;
        }
        memcpy(element->data, data, size);
        element->copied = 1;
    }
    else
    {
        element->data = block;
        element->copied = 0;
    }
    element->size = size;
    element->previous = m_last;
    element->next = nullptr;
    if (m_last)
        m_last->next = element;
    else
        m_first = element;
    m_last = element;
    m_num_elements++;
    // A non-empty list must have a cursor or IsListOk fails, so the first element becomes current
    // even when make_current is 0.
    if (!m_current)
    {
        m_current = m_first;
        m_current_pos = 0;
    }
    if (make_current)
    {
        m_current = element;
        m_current_pos = m_num_elements - 1;
    }
    return m_num_elements - 1;
}

int EngLinkedList::Add(const void* data, int size, char make_current)
{
    return DoAdd(data, nullptr, size, make_current);
}

int EngLinkedList::AddPointer(void* block, int size, char make_current)
{
    return DoAdd(nullptr, block, size, make_current);
}

int EngLinkedList::GetNumElements()
{
    if (!IsListOk()) return 0;
    return m_num_elements;
}

// Walks from the front, so the cost grows with the index and a loop over all indices takes
// quadratic time. The null test in the loop catches a chain shorter than the count.
_EngLinkedListElement* EngLinkedList::GetElementAt(const char* caller, int index)
{
    if (index < 0 || index >= m_num_elements)
    {
        DebugError(caller, "Bad index %ld [max = %ld]", (long)index, (long)m_num_elements);
        return nullptr;
    }
    _EngLinkedListElement* element = m_first;
    for (int i = 0; i < index && element; i++)
        element = element->next;
    if (!element)
    {
        DebugError(caller, "List problem");
        return nullptr;
    }
    return element;
}

// The size must match the stored one exactly. The result points into the list and is valid until
// the elements are released.
void* EngLinkedList::GetElementData(int index, int size)
{
    if (!IsListOk()) return nullptr;
    _EngLinkedListElement* element = GetElementAt(ENG_FN, index);
    if (!element) return nullptr;
    if (!element->data)
    {
        DebugError(ENG_FN, "No data at index %ld", (long)index);
        return nullptr;
    }
    if (element->size != size)
    {
        DebugError(ENG_FN, "Data size of element %ld is not %ld", (long)element->size, (long)size);
        return nullptr;
    }
    return element->data;
}

// The out buffer must have room for size bytes; it is left untouched on failure.
bool EngLinkedList::CopyElementData(int index, int size, void* out)
{
    if (!IsListOk()) return false;
    if (!IsSizeOk("EngLinkedList::CopyElementData", size)) return false;
    if (!out)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    _EngLinkedListElement* element = GetElementAt(ENG_FN, index);
    if (!element) return false;
    if (!element->data)
    {
        DebugError(ENG_FN, "No data at index %ld", (long)index);
        return false;
    }
    if (element->size != size)
    {
        DebugError(ENG_FN, "Data size not ok");
        return false;
    }
    memcpy(out, element->data, size);
    return true;
}

// Writes into the existing block, so pointers from GetElementData see the new bytes. An adopted
// block is overwritten in the same way.
bool EngLinkedList::OverwriteData(int index, const void* data, int size)
{
    if (!IsListOk()) return false;
    if (!IsSizeOk("EngLinkedList::OverwriteData", size)) return false;
    if (!data)
    {
        DebugError(ENG_FN, "No data passed in");
        return false;
    }
    _EngLinkedListElement* element = GetElementAt(ENG_FN, index);
    if (!element) return false;
    if (!element->data)
    {
        DebugError(ENG_FN, "No data at index %ld", (long)index);
        return false;
    }
    if (element->size != size)
    {
        DebugError(ENG_FN, "Size not ok (can be updated to re-alloc if desired)");
        return false;
    }
    memcpy(element->data, data, size);
    return true;
}

// Finds the first element with equal size and bytes. The comparison is bytewise, so padding inside
// a struct counts too. Without a match out_index is not written.
bool EngLinkedList::DoesEntryDataExist(const void* data, int size, int* out_index)
{
    if (!IsListOk()) return false;
    if (!IsSizeOk("EngLinkedList::DoesEntryDataExist", size)) return false;
    if (!data)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    int index = 0;
    for (_EngLinkedListElement* element = m_first; element; element = element->next, index++)
    {
        // Stops the walk if the chain is longer than the count, for instance when it loops back on
        // itself.
        if (index >= m_num_elements)
        {
            DebugError(ENG_FN, "Checked too many");
            return false;
        }
        if (element->data && element->size == size && memcmp(element->data, data, size) == 0)
        {
            if (out_index) *out_index = index;
            return true;
        }
    }
    return false;
}

bool EngLinkedList::SetCurrentPos(int position)
{
    if (!IsListOk()) return false;
    if (position < 0 || position >= m_num_elements)
    {
        DebugError(ENG_FN, "Bad pos [max = %ld]", (long)m_num_elements);
        // The cursor stays where it was: clearing it would break the list's
        // invariants and refuse every later operation, freeing included.
        return false;
    }
    _EngLinkedListElement* element = m_first;
    for (int i = 0; i < position && element; i++)
        element = element->next;
    if (!element)
    {
        DebugError(ENG_FN, "List problem");
        return false;
    }
    m_current = element;
    m_current_pos = position;
    return true;
}

// Frees copied and adopted blocks alike, so an adopted block must not be used or freed elsewhere
// afterwards.
bool EngLinkedList::ReleaseAll()
{
    if (!IsListOk()) return false;
    int freed = 0;
    _EngLinkedListElement* element = m_first;
    bool too_many = false;
    while (element)
    {
        // The link has to be read before the element that holds it is freed.
        _EngLinkedListElement* next = element->next;
        if (element->data) EngFree(element->data, 0, k_owner);
        EngFree(element, 0, k_owner);
        element = next;
        if (++freed > m_num_elements) too_many = true;
    }
    m_first = m_last = m_current = nullptr;
    if (too_many)
    {
        DebugError(ENG_FN, "Freed too many");
        m_num_elements = 0;
        m_current_pos = 0;
        return false;
    }
    m_num_elements = 0;
    m_current_pos = -1;
    return true;
}

// Resets the fields whatever ReleaseAll answers, so the list ends up empty and accepts new
// elements. The position becomes 0 here, whereas a successful ReleaseAll on its own leaves -1.
void EngLinkedList::Clear()
{
    ReleaseAll();
    m_num_elements = 0;
    m_first = m_last = m_current = nullptr;
    m_current_pos = 0;
}
