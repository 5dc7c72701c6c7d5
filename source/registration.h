// The registration functions of the plugins, called in order by the start-up.
#pragma once

namespace cinema {

bool RegisterGadgets();
bool RegisterProjectorGenerator();
bool RegisterProjectorPreferencesPage();
bool RegisterOpenBoxObject();
bool RegisterLensGeneratorObject();
bool RegisterFrameObject();
bool RegisterProjectorSceneHook();
bool RegisterLuxMeterTool();
bool RegisterSondeObject();
bool RegisterProjectorBuilderObject();
bool RegisterCatalogCommand();
bool RegisterForceDatabaseUpdateCommand();
bool RegisterTestPatternShader();
bool RegisterViewportSetupCommand();
bool RegisterProjectorTextureShader();
bool RegisterLumaMapVideoPost();
bool RegisterProjectorManagerCommand();
bool RegisterReportBuilderCommand();

}  // namespace cinema
