// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A definition file that uses every context and most keywords.
#include <string_view>

namespace vp::testing {

// Keywords come in mixed case, as the reader accepts them. The round-trip test expects names back
// upper-cased, so the DEFLABEL line and its label read as AGAIN. The raw-string delimiter lets
// quotes and backslashes pass unescaped, so the reader sees two backslashes on each side of
// EXEDIR. Quoted texts hold doubled quotes, a ';' and the word FILTER, and all of these must stay
// inside their strings. Only BROWSER is CHECKED, so write_to keeps it and drops SECOND and its
// descriptor. The SLFILES and METHOD option lines sit between the two areas.
inline constexpr std::string_view kSampleDefinition = R"DEF(FILEVERSION 7
; Browser traces
AREA Browser(Profile = "default", Extra)
   Checked
   FullName "Web ""Browser"" traces"
   Description "Cookies; history"
   Description "FILTER inside a description"
   FILTER  firefox mozilla
   DefVar Cache = "\\EXEDIR\\/cache"
   DefVar Blob
   Data Blob
    00 "abc" FF 22
   End
   Target Clean(Mask = "*.tmp")
      TargetName "Clean the cache"
      Export
      DefVar Tmp = "x"
      DefLabel again
      Switch (Tmp)
      Case ("x", "y")
         Move Tmp, "z"
         Goto again
      EndCase
      ElseCase
         Erase Files(Mask, Cache)
      EndSwitch
      Force 2
      Erase EmptyRecycleBin
   EndTarget
   Target Helper
      RunDll PurgoDLL.GetFolder("a", Profile)
      GetRes Cache
      SetRes "done"
   EndTarget
   UserTarget Folder "/srv/u/My ""Dir"""
   UserTarget Files "*.log" "/var/log/app"
   UserTarget EmptyRecycleBin
   AreaMain
      ExecTarget Helper("p")
      Uncheck
      RestartNT
   EndMain
EndArea

SLFILES 1
METHOD navsomf.met

AREA Second
   FullName "Second"
   AreaMain
      FORM_OK
   EndMain
EndArea

Descriptor Browser
   Title "Browser options"
   Left 10
   Top 20
   Width 300
   Height 200
   ScreenCenter
   HelpContext 55
   OnShow Helper
   EditBox
      Variable Cache
      Title "Cache"
      BrowseDir
      Font "Tahoma"
      Size 10
      Bold
   End
   CheckBox
      Variable Profile
      CheckVal "yes"
      UncheckVal "no"
   End
   RadioGroup
      Item "a" : "First"
      Item "b":"Second"
   End
   Button
      EventHandler Helper
      Title "Go"
   End
   TargetEditor
      Disable
      SetList
      Left 5
      Width 100
      SetAdd
      Left 7
   End
   DescriptorMain
   ExecExported
EndDescriptor

Descriptor Second
   Standard
   DisableStandard
   DescriptorMain
   ExecArea Browser
   FORM_CANCEL
EndDescriptor
)DEF";

}  // namespace vp::testing
