// SetupAPI and friends behind the DeviceSystem port (see setupapi_devices.h).
#include "devtool/setupapi_devices.h"

#include <cfgmgr32.h>
#include <setupapi.h>
#include <shlobj.h>

#include <vector>

#include "devtool/printer_identity.h"
#include "devtool/unique_handle.h"
#include "winsupport/text_conversion.h"

namespace quarrow {

// The interface class GUID used both for the device notification filter and for enumerating
// printer interfaces.
const GUID kUsbPrinterInterfaceClass = {
    0x28D78FAD, 0x5A12, 0x11D1, {0xAE, 0x5B, 0x00, 0x00, 0xF8, 0x03, 0xA8, 0xC2}};
// The setup class whose image marks the computer's root node in the tree.
const GUID kComputerSetupClass = {
    0x4D36E966, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

namespace {

// Asks for the present devices that expose the printer interface class; the returned set owns the
// handle.
DeviceInfoSet RequestPrinterInterfaceSet() {
    return DeviceInfoSet(SetupDiGetClassDevsW(&kUsbPrinterInterfaceClass, nullptr, nullptr,
                                              DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
}

// Lists the devices of one set in order by index, and owns the set.
class SetupApiInstanceList final : public DeviceInstanceList {
  public:
    explicit SetupApiInstanceList(DeviceInfoSet set) : set_(std::move(set)) {}

    // The end of the list is reported apart from failure, so a caller can walk indexes from 0
    // until kNoMoreItems.
    Read InstanceId(std::size_t index, std::string& id) override {
        SP_DEVINFO_DATA element{};
        element.cbSize = sizeof(element);
        if (!SetupDiEnumDeviceInfo(set_.Get(), static_cast<DWORD>(index), &element)) {
            return GetLastError() == ERROR_NO_MORE_ITEMS ? Read::kNoMoreItems : Read::kFailed;
        }
        std::wstring buffer(MAX_DEVICE_ID_LEN, L'\0');
        DWORD required = 0;
        if (!SetupDiGetDeviceInstanceIdW(set_.Get(), &element, buffer.data(),
                                         static_cast<DWORD>(buffer.size()), &required)) {
            // On a too-small buffer, required is the needed size in characters, and the call is
            // retried once with exactly that size.
            if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return Read::kFailed;
            buffer.assign(required, L'\0');
            if (!SetupDiGetDeviceInstanceIdW(set_.Get(), &element, buffer.data(), required,
                                             nullptr)) {
                return Read::kFailed;
            }
        }
        // c_str stops at the terminator, so any unused zero tail of the buffer never enters the
        // id.
        id = kel::WideToUtf8(buffer.c_str());
        return Read::kOk;
    }

  private:
    DeviceInfoSet set_;
};

class SetupApiInterfaceList final : public PrinterInterfaceList {
  public:
    explicit SetupApiInterfaceList(DeviceInfoSet set) : set_(std::move(set)) {}

    // Returns false only when the interface at the index cannot be enumerated. When the device or
    // its property is missing, it returns true with an empty id. The interface read is kept in
    // current_ and currentIndex_ for InterfaceValues.
    bool Interface(std::size_t index, std::string& hardwareId) override {
        hardwareId.clear();
        currentIndex_ = index;
        current_ = SP_DEVICE_INTERFACE_DATA{};
        current_.cbSize = sizeof(current_);
        if (!SetupDiEnumDeviceInterfaces(set_.Get(), nullptr, &kUsbPrinterInterfaceClass,
                                         static_cast<DWORD>(index), &current_)) {
            return false;
        }
        SP_DEVINFO_DATA device{};
        if (!DeviceOfInterface(device)) return true;
        DWORD type = 0;
        DWORD size = 0;
        // This first call has no buffer and only learns the property's size in bytes.
        SetupDiGetDeviceRegistryPropertyW(set_.Get(), &device, SPDRP_HARDWAREID, &type, nullptr, 0,
                                          &size);
        if (size == 0) return true;
        // The reported size plus one character, so that the first id always ends.
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
        if (SetupDiGetDeviceRegistryPropertyW(set_.Get(), &device, SPDRP_HARDWAREID, &type,
                                              reinterpret_cast<BYTE*>(buffer.data()), size,
                                              nullptr)) {
            // Only the text up to the first terminator is converted, which is the first id of the
            // list.
            hardwareId = kel::WideToUtf8(buffer.data());
        }
        return true;
    }

    // Answers only for the index that Interface read last, and returns an empty list for any other
    // index. Buffers are sized from the key's longest name and longest data. Enumeration stops at
    // the first value that fails, and only REG_DWORD values carry a number.
    std::vector<RegistryValue> InterfaceValues(std::size_t index) override {
        std::vector<RegistryValue> values;
        if (index != currentIndex_) return values;
        const HKEY opened = SetupDiOpenDeviceInterfaceRegKey(set_.Get(), &current_, 0, KEY_READ);
        if (opened == INVALID_HANDLE_VALUE) return values;
        // RegistryKey owns the opened key from here on, so every return below closes it.
        RegistryKey key(opened);
        DWORD count = 0, longestName = 0, longestData = 0;
        if (RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             &count, &longestName, &longestData, nullptr,
                             nullptr) != ERROR_SUCCESS) {
            return values;
        }
        // The longest name is counted without its terminator, hence the + 1.
        std::vector<wchar_t> name(longestName + 1);
        std::vector<BYTE> data(longestData + sizeof(DWORD));
        for (DWORD i = 0; i < count; ++i) {
            // RegEnumValueW overwrites both sizes on each call, so they are reset to the full
            // buffer sizes every iteration.
            DWORD nameLength = static_cast<DWORD>(name.size());
            DWORD dataSize = static_cast<DWORD>(data.size());
            DWORD type = 0;
            if (RegEnumValueW(key.Get(), i, name.data(), &nameLength, nullptr, &type, data.data(),
                              &dataSize) != ERROR_SUCCESS) {
                break;
            }
            RegistryValue value;
            value.name = kel::WideToUtf8(std::wstring_view(name.data(), nameLength));
            value.type = type;
            // A number is read only when the value is a DWORD and at least four bytes came back.
            if (type == REG_DWORD && dataSize >= sizeof(DWORD)) {
                value.number = *reinterpret_cast<const DWORD*>(data.data());
            }
            values.push_back(std::move(value));
        }
        return values;
    }

  private:
    // Fills device with the interface's device data. The first call learns the detail size, and
    // the buffer is at least the fixed struct so that cbSize can be written. cbSize holds the
    // struct size, not the buffer size, and the device path itself is discarded.
    bool DeviceOfInterface(SP_DEVINFO_DATA& device) {
        DWORD required = 0;
        SetupDiGetDeviceInterfaceDetailW(set_.Get(), &current_, nullptr, 0, &required, nullptr);
        if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) {
            required = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        }
        std::vector<BYTE> detailBuffer(required);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(detailBuffer.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        device.cbSize = sizeof(device);
        return SetupDiGetDeviceInterfaceDetailW(set_.Get(), &current_, detail, required, nullptr,
                                                &device) != FALSE;
    }

    DeviceInfoSet set_;
    // The value −1 means no interface has been read yet, so InterfaceValues returns empty until
    // Interface has been called.
    std::size_t currentIndex_ = static_cast<std::size_t>(-1);
    SP_DEVICE_INTERFACE_DATA current_{};  // the interface Interface() read last
};

}  // namespace

WindowsVersion SetupApiDeviceSystem::Version() {
    const DWORD version = GetVersion();
    // In GetVersion's low word, the low byte is the major version and the high byte the minor. For
    // example, 0x0106 gives 6.1.
    return {LOBYTE(LOWORD(version)), HIBYTE(LOWORD(version))};
}

// Builds one of two sets: devices of all classes under the print enumerator, or devices exposing
// the printer interface. On failure the list is null and the error code is captured at once; on
// success the code is 0.
DeviceListRequest SetupApiDeviceSystem::RequestDeviceList(DeviceListKind kind) {
    DeviceInfoSet set;
    if (kind == DeviceListKind::kPrintClassEnumerator) {
        const std::wstring enumerator = kel::Utf8ToWide(kPrintClassEnumerator);
        set = DeviceInfoSet(SetupDiGetClassDevsW(nullptr, enumerator.c_str(), nullptr,
                                                 DIGCF_PRESENT | DIGCF_ALLCLASSES));
    } else {
        set = RequestPrinterInterfaceSet();
    }
    if (!set) return {nullptr, GetLastError()};
    return {std::make_unique<SetupApiInstanceList>(std::move(set)), 0};
}

std::unique_ptr<PrinterInterfaceList> SetupApiDeviceSystem::OpenPrinterInterfaces() {
    DeviceInfoSet set = RequestPrinterInterfaceSet();
    if (!set) return nullptr;
    return std::make_unique<SetupApiInterfaceList>(std::move(set));
}

std::optional<std::string> SetupApiDeviceSystem::CurrentDirectory() {
    // The size asked for first includes the terminator. A second result at or above it means the
    // directory changed between the calls, and nullopt is returned. For example, "C:\work\dir" has
    // size 12 and length 11.
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return std::nullopt;
    std::wstring folder(size, L'\0');
    const DWORD length = GetCurrentDirectoryW(size, folder.data());
    if (length == 0 || length >= size) return std::nullopt;
    folder.resize(length);
    return kel::WideToUtf8(folder);
}

std::optional<std::string> SetupApiDeviceSystem::ProgramFilesFolder() {
    HANDLE rawToken = nullptr;
    KernelHandle token;
    // If the token cannot be opened, it stays unset and its empty state is what goes to
    // SHGetFolderPathW.
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_IMPERSONATE, &rawToken)) {
        token.Reset(rawToken);
    }
    wchar_t folder[MAX_PATH] = {};
    // SHGFP_TYPE_CURRENT asks for the folder's current path, and the buffer has the MAX_PATH
    // characters the call expects.
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, token.Get(), SHGFP_TYPE_CURRENT,
                                folder))) {
        return std::nullopt;
    }
    return kel::WideToUtf8(folder);
}

void SetupApiDeviceSystem::WriteProfileString(const std::string& file, std::string_view section,
                                              std::string_view key, std::string_view value) {
    // All four arguments are converted to wide strings and passed in the API's order: section,
    // key, value, file.
    WritePrivateProfileStringW(kel::Utf8ToWide(section).c_str(), kel::Utf8ToWide(key).c_str(),
                               kel::Utf8ToWide(value).c_str(), kel::Utf8ToWide(file).c_str());
}

// Uses the system message table with the default language. Trailing CR and LF are trimmed, and a
// code with no message gives an empty string.
std::string SetupApiDeviceSystem::ErrorText(std::uint32_t code) {
    wchar_t text[1024] = {};
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, ARRAYSIZE(text), nullptr);
    while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r')) --length;
    return kel::WideToUtf8(std::wstring_view(text, length));
}

}  // namespace quarrow
