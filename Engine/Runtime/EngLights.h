#pragma once
// The scene's lighting: an ambient colour plus either one directional light or
// one or two point lights. Every setter stores its values and sends them to the
// device at once; calls made while no device exists only store.
// The fronts act only for the Direct3D 9 renderer kind.

void EngLightsSetAmbientColour(float r, float g, float b);
void EngLightsSetDirectionalLightSystem();
void EngLightsSetPointLightSystem();
void EngLightsSetDirectionalLightDirection(float x, float y, float z);
void EngLightsSetDirectionalLightColour(float r, float g, float b);
void EngLightsSetPointLightAttributes(int index, float diffuseR, float diffuseG, float diffuseB, float ambientR,
                                      float ambientG, float ambientB, float specularR, float specularG, float specularB,
                                      float x, float y, float z, float attenuation0, float attenuation1,
                                      float attenuation2, float range);

void EngLightsSetAmbientColour_DX9(float r, float g, float b);
void EngLightsSetDirectionalLightDirection_DX9(float x, float y, float z);
void EngLightsSetDirectionalLightColour_DX9(float r, float g, float b);
void EngLightsSetPointLightAttributes_DX9(int index, float diffuseR, float diffuseG, float diffuseB, float ambientR,
                                          float ambientG, float ambientB, float specularR, float specularG,
                                          float specularB, float x, float y, float z, float attenuation0,
                                          float attenuation1, float attenuation2, float range);
void EngLightsSetLightSystem_DX9(char system);
void EngLightsSetupLights_DX9();
void EngLightsSetupDirectionalLight_DX9();
void EngLightsSetupPointLights_DX9();
void EngLightsUpdateDirectionalLight_DX9();
void EngLightsUpdatePointLight_DX9(int index);
void EngLightsUpdatePointLightDxStructFromInfo_DX9(int index);
void EngLightsApplyAmbientColour_DX9();

// Test support: back to the state at process start.
void EngLightsResetForTests();
