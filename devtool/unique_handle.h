// Ownership of the Win32 handles the device detection tool uses: the shared UniqueHandle with the
// traits of SetupAPI's device information sets and device notifications, and the class image
// list. Windows builds only.
#pragma once

#include <windows.h>
// The other Windows headers rely on <windows.h>.
#include <setupapi.h>

#include "winsupport/unique_handle.h"

namespace quarrow {

using kel::UniqueHandle;

struct DeviceInfoSetTraits {
    using Handle = HDEVINFO;
    static Handle Empty() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle set) { SetupDiDestroyDeviceInfoList(set); }
};
struct DeviceNotificationTraits {
    using Handle = HDEVNOTIFY;
    static Handle Empty() { return nullptr; }
    static void Close(Handle notification) { UnregisterDeviceNotification(notification); }
};

using DeviceInfoSet = UniqueHandle<DeviceInfoSetTraits>;
using DeviceNotification = UniqueHandle<DeviceNotificationTraits>;
using RegistryKey = kel::UniqueRegistryKey;
using FontHandle = kel::UniqueFont;
using MenuHandle = kel::UniqueMenu;
using KernelHandle = kel::UniqueKernelHandle;

// The image list of device setup classes that SetupAPI hands out, released with it.
class ClassImageList {
  public:
    ClassImageList() { data_.cbSize = sizeof(data_); }
    ~ClassImageList() {
        if (loaded_) SetupDiDestroyClassImageList(&data_);
    }
    ClassImageList(const ClassImageList&) = delete;
    ClassImageList& operator=(const ClassImageList&) = delete;

    bool Load() { return loaded_ = loaded_ || SetupDiGetClassImageList(&data_); }
    HIMAGELIST Images() const { return loaded_ ? data_.ImageList : nullptr; }
    // The image of a setup class, -1 when SetupAPI has none.
    int ImageOf(const GUID& setupClass) {
        int index = -1;
        if (!loaded_ || !SetupDiGetClassImageIndex(&data_, &setupClass, &index)) return -1;
        return index;
    }

  private:
    SP_CLASSIMAGELIST_DATA data_{};
    bool loaded_ = false;
};

}  // namespace quarrow
