#pragma once
// The inputs a decoder camera offers, in the order its pages list them: each
// an input number and a name.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "KvString.h"

class KvVideoDecoderInputList {
public:
    void push_back(uint8_t number, const KvString& name);
    void Clear() { m_Inputs.clear(); }
    size_t GetInputCount() const { return m_Inputs.size(); }
    // Empty text and 0 past the end.
    KvString GetInputName(size_t index) const;
    uint8_t GetInputNumber(size_t index) const;
    // The position of the input with this number; -1 when there is none.
    int FindInputByNumber(uint8_t number) const;

private:
    struct Input {
        uint8_t m_nNumber;
        KvString m_sName;
    };
    std::vector<Input> m_Inputs;
};
