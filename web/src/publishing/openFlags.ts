// The open flags of the draft box and of the material library: opening an
// open one or closing a closed one does nothing.
import { useSyncExternalStore } from "react";
import { createObservable } from "../base/observable";

const draftBox = createObservable(false);
const materials = createObservable(false);

export const openDraftBox = () => draftBox.set(true);
export const closeDraftBox = () => draftBox.set(false);
export const getDraftBoxOpen = () => draftBox.get();
export const useDraftBoxOpen = () => useSyncExternalStore(draftBox.subscribe, draftBox.get, draftBox.get);

export const openMaterials = () => materials.set(true);
export const closeMaterials = () => materials.set(false);
export const getMaterialsOpen = () => materials.get();
export const useMaterialsOpen = () => useSyncExternalStore(materials.subscribe, materials.get, materials.get);
