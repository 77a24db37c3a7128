package com.booboo.clinic;

/**
 * What the host application plugs into {@link AppActivity}: the advertisement provider and the
 * decision whether the game view should be scaled. Called on the game's thread.
 */
public interface HostProvider {
    void showFullScreenAd();

    void showRewardAd();

    boolean viewScaleCheck();
}
