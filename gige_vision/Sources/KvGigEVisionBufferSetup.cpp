// Sizing a buffer queue for the camera's current image format.
#include "KvGigEPixelFormat.h"
#include "KvGigEVisionDeviceImpl.h"
#include "KvImageBuffer.h"
#include "KvPixelTypeFactory.h"

namespace P = KvGigEVisionParam;

// Image buffers are sized from width, height and pixel type, and any other queue gets a byte count
// from the pixel type. The trailing argument is ignored.
KvResult KvGigEVisionDevice::SetupBuffer(KvBufferQueue& queue, uint16_t) {
    KvGigEVisionDeviceImpl& d = *m_pImpl;
    if (!d.m_Device.IsConnected()) {
        return d.Fail("Device is not connected!", KvCode::WRONG_STATE, __LINE__);
    }
    // The camera's own failure text is the one to show here.
    return d.Guarded([&] {
        const auto width = static_cast<uint32_t>(d.m_ptrWidth->GetValue(false));
        const auto height = static_cast<uint32_t>(d.m_ptrHeight->GetValue(false));
        const int64_t code = d.m_ptrPixelFormat->GetIntValue();
        const std::optional<KvGigEPixelFormat> format =
            KvFindGigEPixelFormat(static_cast<uint32_t>(code));
        // The lookup used the code cut to 32 bits, so the range check rejects a code that only
        // matched after truncation.
        if (!format || code < 0 || code > UINT32_MAX) {
            return d.Fail("PixelFormat parameter does not map to a Pixel Type ID!",
                          KvCode::MISSING_FEATURE, __LINE__);
        }
        // The Bayer layout follows the camera; bit 0x100 is the user's own.
        EnableReadOnlyChecking(false);
        const int64_t old = d.GetInt(P::CONVERSION_FLAGS);
        // Example: old flags 0x105 and a format Bayer flag of 0x2 give 0x102.
        SetParameter(P::CONVERSION_FLAGS, int64_t{(old & 0x100) | format->m_nBayerFlag});
        EnableReadOnlyChecking(true);

        if (auto* images = dynamic_cast<KvImageBuffer*>(&queue)) {
            if (images->SetCapacity(width, height, format->m_nPixelType) != KvCode::OK) {
                // The queue's own failure is handed on as the recorded error.
                return SetErrorInfo(queue);
            }
            return KvCode::OK;
        }
        // Checked before GetPixelType, so an unknown type is recorded with its own message.
        if (!KvPixelTypeFactory::HasPixelType(format->m_nPixelType)) {
            return d.Fail("Pixel type does not exist, cannot setup buffer!", KvCode::WRONG_STATE,
                          __LINE__);
        }
        const size_t bytes =
            KvPixelTypeFactory::GetPixelType(format->m_nPixelType).GetBufferSizeFor(width, height);
        if (queue.SetBufferSize(bytes) != KvCode::OK) {
            return SetErrorInfo(queue);
        }
        return KvCode::OK;
    });
}
