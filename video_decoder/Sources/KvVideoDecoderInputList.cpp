/*
 * Holds (input number, name) pairs in insertion order, addressed by list position. Positions out
 * of range give an empty name or number 0. FindInputByNumber returns the position of the first
 * match, or -1.
 */
#include "KvVideoDecoderInputList.h"

void KvVideoDecoderInputList::push_back(uint8_t number, const KvString& name) {
    m_Inputs.push_back({number, name});
}

KvString KvVideoDecoderInputList::GetInputName(size_t index) const {
    return index < m_Inputs.size() ? m_Inputs[index].m_sName : KvString();
}

uint8_t KvVideoDecoderInputList::GetInputNumber(size_t index) const {
    return index < m_Inputs.size() ? m_Inputs[index].m_nNumber : 0;
}

int KvVideoDecoderInputList::FindInputByNumber(uint8_t number) const {
    for (size_t i = 0; i < m_Inputs.size(); ++i) {
        if (m_Inputs[i].m_nNumber == number) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
