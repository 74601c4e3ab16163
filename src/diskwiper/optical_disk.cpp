// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskwiper/optical_disk.h"

#include <cerrno>

#include "diskwiper/disk_texts.h"
#include "platform/append_file.h"

namespace vp::disk {

TCDDVDDisk::TCDDVDDisk(const fs::BlockDeviceRecord& record, TMessageObject* sink)
    : TBlockDisk(record, sink, false, false) {}

void TCDDVDDisk::WipeWithMethod(method& m, int, const TFormatParams& params) {
  fFormatNote.clear();
  TDisk::WipeWithMethod(m, 0, params);
}

void TCDDVDDisk::ReadBlocks(void*, int64_t, int64_t) {
  throw XCompatibility("TCDDVDDisk.ReadBlocks : not used for optical discs", 0);
}

void TCDDVDDisk::WriteBlocks(const void*, int64_t, int64_t) {
  throw XCompatibility("TCDDVDDisk.WriteBlocks : not used for optical discs", 0);
}

TUnivCDDVD::TUnivCDDVD(const fs::BlockDeviceRecord& record, TMessageObject* sink, std::unique_ptr<TOpticalDevice> device)
    : TCDDVDDisk(record, sink), fDevice(std::move(device)) {
  init();
}

void TUnivCDDVD::init() {
  fCaption = fDevice->fCaption + " (" + record().path + ")";
  fBlockSize = 0;
  fBlockCount = 0;
  fSize = 0;
  fPartitionOffset = 0;
  fPartitionNumber = 0;
  fOwner = nullptr;
  fKind = DriveKind::optical;
}

void TUnivCDDVD::Open(bool readOnly) {
  TDisk::Open(readOnly);
  if (readOnly) return;
  // Held exclusively for the erase: nothing mounted from the disc is reached.
  int err = 0;
  if (fDevice->Claim(err) != kOptOk) {
    if (err == EBUSY) throw Xlock("TUnivCDDVD.Open - open(" + record().path + ", O_EXCL) : " + system_message(err), err);
    if (err == EACCES || err == EPERM || err == EROFS) throw XReadOnly("Read only !!! (" + record().path + ")", err);
    throw XNTCreateFile("TUnivCDDVD.Open - open(" + record().path + ") : " + system_message(err), err);
  }
}

void TUnivCDDVD::Close() { fDevice->Release(); }

int TUnivCDDVD::getPropertiesCount() {
  ClearProperties();
  // The caption names the drive already: no owner line of its own.
  AddProperty(kPropName, fCaption);
  if (fDevice->ReadCapabilities() == kOptOk) {
    AddProperty(kPropReadSpeed, static_cast<int64_t>(fDevice->fReadSpeed));
    AddProperty(kPropWriteSpeed, static_cast<int64_t>(fDevice->fWriteSpeed));
  }
  TDiscStatus st;
  if (fDevice->PrepareToWrite(st)) {
    AddProperty(kPropSessions, static_cast<int64_t>(st.sessions));
    AddProperty(kPropErasable, st.erasable);
    if (fDevice->GetConfiguration() == kOptOk)
      AddProperty(kPropDiscKind, profile_name(static_cast<uint16_t>(fDevice->fCurrentProfile)));
  }
  return static_cast<int>(fProperties.size());
}

void TUnivCDDVD::BlankProgress() {
  fMessages->fProgress = -1;
  fMessages->Progress();
}

namespace {

// Whether this drive can erase the disc in it: a CD-RW only in a drive
// that writes CD-RW, the other discs only where the drive reports their
// profile. Empty when it can, else what stops it.
std::string drive_cannot(const TOpticalDevice& d) {
  const auto profile = static_cast<uint16_t>(d.fCurrentProfile);
  if (erase_command_for(profile) == EraseCommand::none) return blankora_text("OPTICAL_NOERASE") + " " + profile_name(profile);
  if (profile == kProfileCdRw) return d.fWriteCdRw ? "" : blankora_text("OPTICAL_DRIVENOCDRW");
  for (uint16_t p : d.fProfiles)
    if (p == profile) return {};
  return blankora_text("OPTICAL_DRIVENOPROFILE") + " " + profile_name(profile);
}

}  // namespace

void TUnivCDDVD::Wipe() {
  fMessages->SetDisk(this);
  fMessages->fProgress = -1;
  fEraseCommand.clear();
  fDriveAnswer.clear();
  for (;;) {
    TDiscStatus st;
    if (!fDevice->PrepareToWrite(st)) {
      fDriveAnswer = st.sense;
      const int a = fMessages->Ask(kAskDiscNotReady, fCaption + (st.sense.empty() ? "" : "\n" + st.sense),
                                   Buttons::abort_retry, DialogKind::error);
      if (a == mrRetry) continue;
      XPrepareToWriteFailed e("TUnivCDDVD.wipe - cd.PrepareToWrite failed - abort", 0);
      e.fSysErrorMsg = fDriveAnswer;  // the drive's answer is the reason a person is shown
      throw e;
    }
    // Beyond the erasable bit: the disc's kind as the drive reports it now.
    std::string cannot;
    if (st.erasable) {
      fDevice->GetConfiguration();
      cannot = drive_cannot(*fDevice);
    }
    if (st.erasable && cannot.empty()) {
      uint8_t r = kOptOk;
      try {
        r = fDevice->Blank(!fQuickErase, [this] { BlankProgress(); });
      } catch (const XAbort&) {
        // The drive goes on erasing; only the waiting for it stopped.
        fEraseCommand = fDevice->fLastCommand;
        fDriveAnswer = blankora_text("OPTICAL_STOPPEDWAITING");
        throw;
      }
      fEraseCommand = fDevice->fLastCommand;
      fDriveAnswer = fDevice->fLastAnswer;
      if (r == kOptOk) {
        fMessages->fProgress = 1.0;
        fMessages->Progress();
        return;
      }
      const int a = fMessages->Ask(kAskBlankFailed, fCaption + "\n" + fDriveAnswer, Buttons::abort_retry, DialogKind::error);
      if (a == mrRetry) continue;
      XBlankFailed e("TUnivCDDVD.wipe - Blank Failed, error code : " + std::to_string(r), 0);
      e.fSysErrorMsg = fDriveAnswer;
      throw e;
    }
    fDriveAnswer = st.erasable ? cannot : blankora_text("OPTICAL_NOTERASABLEDISC");
    const int a = fMessages->Ask(kAskDiscNotErasable, fCaption + "\n" + fDriveAnswer, Buttons::abort_retry, DialogKind::error);
    if (a == mrRetry) continue;
    XNotErasable e("TUnivCDDVD.wipe - Not Eraseble!", 0);
    e.fSysErrorMsg = fDriveAnswer;
    throw e;
  }
}

std::unique_ptr<TUnivCDDVD> make_optical_disc(const fs::BlockDeviceRecord& r, TMessageObject* sink,
                                              const OpticalOpener& open, std::string& why) {
  why.clear();
  TOpticalDevice::Opener device_open = [open, path = r.path](bool write, int& err) { return open(path, write, err); };
  auto device = std::make_unique<TOpticalDevice>(r.path, device_open);
  device->Identify();
  // A drive this account may not open cannot tell what it is.
  if (device->fOpenError == EACCES || device->fOpenError == EPERM) {
    why = "CONSOLE_NEEDSROOT";
    return nullptr;
  }
  if (device->fPeripheralType != 5) {
    why = "OPTICAL_NOTMMC";
    return nullptr;
  }
  if (!device->IsWriter()) {
    why = "OPTICAL_NOTWRITER";
    return nullptr;
  }
  return std::make_unique<TUnivCDDVD>(r, sink, std::move(device));
}

std::string optical_list_text(TUnivCDDVD& d) {
  TOpticalDevice& dev = d.device();
  const bool known = dev.GetConfiguration() == kOptOk && dev.fCurrentProfile != kProfileNone;
  return std::string(fs::storage_kind_name(fs::StorageKind::optical)) + "\t" + blankora_text("PROPERTY_DISCKIND") + " " +
         (known ? profile_name(static_cast<uint16_t>(dev.fCurrentProfile)) : "-");
}

OpticalOpener system_optical_opener() {
  return [](const std::string& path, bool write, int& err) {
    // Questions go through a descriptor that does not hold the drive; the
    // erase through one held exclusively.
    return fs::open_optical_transport(path, write, err);
  };
}

std::string TUnivCDDVD::command_text() const {
  return fEraseCommand.empty() ? blankora_text("OPTICAL_NOTHINGSENT") : fEraseCommand;
}

}  // namespace vp::disk
