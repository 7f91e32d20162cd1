// Document leases between editor windows.
export {
  claimDocLease,
  createDocLeases,
  DOC_ACTIVATE_REQUEST,
  listenDocActivateRequests,
  releaseDocLease,
  type LeaseBridge,
  type LeaseClaim,
} from "./docLeases";
export {
  claimForOpening,
  createTabLeaseFollower,
  followDocActivateRequests,
  type LeaseOps,
  type OpeningClaim,
} from "./sessionLeases";
