// A function's preview of a sample with given settings, and settings read from an ini section text the
// way a saved page section is read, so a page's settings and the same settings written by hand can be
// compared by what the function makes of a sample.
#pragma once

#include "engine/Config.h"
#include "support/FunctionRun.h"

// The settings of section "[页面]" of the ini text, over the class's defaults.
template <class S>
S SettingsFromIniSection(const Text& iniText) {
    rg_VarnixPeiZhiLei config;
    config.ParseIniText(u"[页面]\r\n" + iniText);
    config.currentSection = u"页面";
    ConfigIniAccess ini(config);
    S settings;
    settings.ReadIni(ini);
    return settings;
}

// The sample after one enabled entry of the type with these settings, as the preview runs it.
template <class S>
Text PreviewWith(int32_t type, const S& settings, const Text& sample) {
    FunctionRun run;
    static_cast<S&>(*run.Add(type).SettingsOfType(type)) = settings;
    return run.Apply(sample);
}
